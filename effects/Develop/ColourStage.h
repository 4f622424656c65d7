#pragma once

#include "ESFbo.h"

#include <QVariantMap>
#include <functional>
#include <opencv2/core.hpp>

class GLDevColor;
class GLSplitTone;
class GLVignette;

// The colour stage shared by the tone modules: colour pass, split tone and vignette over the
// half-resolution plane, with the textures they run through.
class ColourStage
{
public:
    struct Settings
    {
        float vibrance = 0, saturation = 0, temperature = 0, tint = 0;
        float highlightHue = 0, highlightStrength = 0, shadowHue = 0, shadowStrength = 0, balance = 0;
        float vignetteAmount = 0, vignetteMidpoint = 0, vignetteRoundness = 0, vignetteFeather = 0;

        // Reads the thirteen values in the order of the fields above from the given keys.
        static Settings fromParams(const QVariantMap &params, const char *const (&keys)[13]);
    };

    // A parameter as a float; missing or not convertible reads as 0.
    static float value(const QVariantMap &params, const char *key);

    static constexpr float noiseFloor = 3.0f / 255.0f;

    ColourStage() = default;
    ~ColourStage();
    ColourStage(const ColourStage &) = delete;
    ColourStage &operator=(const ColourStage &) = delete;

    // Registers the shader bundle (again: a second registration has no effect).
    static void registerShaders();

    // Replaces the four textures by new ones of w x h.
    void createTextures(int w, int h);
    // Creates the three programs that do not exist yet.
    void createPrograms();
    bool hasTextures() const { return colourIn.width() > 0; }

    // Fills the colour pass and runs it from colourIn and lumaIn into out.
    bool runDevColorPass(const ESFbo &colourIn, const ESFbo &lumaIn, const ESFbo &out, float vibrance,
                         float saturation, float temperature, float tint, float noiseT);

    // Steps of a run in their order; each reads the output of the one before.
    enum Step { Luma, Colour, SplitTone, Vignette, StepCount };
    // The first pass whose settings differ between a and b; StepCount when none.
    static int firstChangedStep(const Settings &a, const Settings &b);

    // Uploads the colour plane and the recomposed luma (made by luma), runs the three passes and
    // returns the result (RGBA, alpha 255), or an empty matrix when no textures were prepared.
    // Runs from the first step whose inputs changed since the last run (lumaChanged: the owner's
    // luma keys did) or that the last run did not complete; the steps before keep their outputs,
    // and luma is called only when its step runs. Stops between passes when the engine cancels
    // the request, and then returns an empty matrix.
    cv::Mat run(const cv::Mat &halfRGBA, bool lumaChanged, const std::function<cv::Mat()> &luma, const Settings &s);
    // The first step the last run ran (StepCount when it reused every output).
    int lastFirstStep() const { return firstRun; }

    // Frees textures and programs.
    void release();

    ESFbo colourIn, lumaIn, passA, passB, passC;
    GLDevColor *devColor = nullptr;
    GLSplitTone *splitTone = nullptr;
    GLVignette *vignette = nullptr;

private:
    Settings last;
    int doneThrough = -1; // the last step whose output holds for `last`
    int firstRun = StepCount;
};
