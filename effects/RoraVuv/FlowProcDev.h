#pragma once

#include "ESFbo.h"
#include "FlowRules.h"
#include "TGFilter.h"
#include "TImProc.h"

#include <QElapsedTimer>
#include <QPair>
#include <QVariantMap>
#include <opencv2/core.hpp>

class GLGaussian;
class GLGaussian1;
class GLSharpen1;
class GLFastFlow;
class GLFastFlowA;
class GLFastFlowB;
class GLFastFlowSides;
class GLScarify;
class GLSST;
class GLTFM;
class GLLIC;
class GLHSLAdjust;
class GLProg;

// Worker-side processor of RoraVuv: base step, two line-and-flow stages, finishing and smudge.
class FlowProcDev : public TImProc
{
    Q_OBJECT
public:
    explicit FlowProcDev(QObject *effect);
    ~FlowProcDev() override;

    bool procFullInput(ESTImage full) override;
    ESTImage updateOutput(ESTImage full, ESTImage in, ESTImage in1, QVariantMap params) override;
    virtual bool releaseGLResources();

    bool baseProcess(cv::Mat &image, float sharpness, float radius, float baseeps);
    bool sharpen(ESFbo *in, ESFbo *dst, ESFbo *blur, float lineWidth, float sharpness, float threshold,
                 float colorization, float saturation, float brightness, float hue, float contrast, float inverse,
                 float coverage, float spread, int dec);
    // False when the request was stopped between two of its passes.
    bool flow2(ESFbo *in, ESFbo *out, float radius, float diffusion, float scarify, float inverse, float U, int dec);
    bool postProcess(ESFbo *in, ESFbo *tmp, ESFbo *out, QVariantMap &params, float U);
    bool smudge(ESFbo *src, ESFbo *img, ESFbo *out, float size, int dec);

    static float clampParam(QVariantMap params, QString key, float low, float high);
    bool stage1Changed(const QVariantMap &params) const;
    bool stage1AtDefaults(const QVariantMap &params) const;

    // Diagnostics: per-pass times (ms, each pass finished on the GPU) of the last request while enabled.
    static void setProfiling(bool on);
    static QList<QPair<QString, double>> lastProfile();
    // Whether flow2 may draw the three flows of a direction in one pass where the GL allows (default on).
    static void setCombinedFlows(bool allowed);
    // Full-frame shader passes of the last request.
    static int lastPassCount();
    // Bytes of working targets and planes held between requests for reuse.
    size_t heldBytes() const;

private:
    // Identity of the working plane a stage-1 result belongs to.
    struct PlaneKey
    {
        int inUid = 0;
        int fullUid = 0;
        int source = -1;
        int dec = 0;
        QSize size;
        bool operator==(const PlaneKey &o) const
        {
            return inUid == o.inUid && fullUid == o.fullUid && source == o.source && dec == o.dec && size == o.size;
        }
    };

    // What one request runs: the first step whose output is redone, and the plane's scale.
    struct RunSteps
    {
        int start = 0;
        bool atDefaults1 = false;
        int d = 0;
        float U = 1.0f;
        float vSpread = 0.0f;
        float vSize = 0.0f;
    };

    // The steps of updateOutput, in order.
    void beginRun();
    RunSteps planSteps(const ESTImage &full, const ESTImage &in, const FlowRules::WorkPlan &plan,
                       const QVariantMap &params);
    // Fills the working plane; true when its targets were made anew (their outputs are gone).
    bool prepareWorkPlane(const ESTImage &full, const ESTImage &in, const FlowRules::WorkPlan &plan, int maxTexture);
    bool runStage1(const RunSteps &steps, const QVariantMap &params);
    bool runStage2(const RunSteps &steps, const QVariantMap &params, ESFbo *&stage2);
    bool runFinish(const RunSteps &steps, QVariantMap params, ESFbo *stage2, ESFbo *&fin);
    ESTImage readBack(ESFbo *fin, const ESTImage &in);
    bool stepDone(int step, const char *pass);
    // Where a step writes: its kept output, or in a request that keeps nothing for reuse (a
    // full-size apply, a thumbnail) a scratch target whose content no later step reads.
    ESFbo *stepOut(FlowRules::Step step, ESFbo *stage2 = nullptr) const;
    // Ends a request that keeps nothing: its targets and planes go, the next request starts afresh.
    void dropRun();
    void releaseWorkTargets();
    void releaseFlowTargets();

    void createPrograms();
    void createTables();
    void run(GLProg *prog, const QList<ESFbo> &inputs, const ESFbo &out);
    void createSidesTargets();
    void releaseSidesTargets();
    bool flowSides(ESFbo *in, float sigma, float diffusion, float inverse);
    void mark(const char *pass);

    cv::Mat gaussTable;
    ESFbo *baseTexture = nullptr;
    ESFbo *gaussTexture = nullptr;
    ESFbo *hueTexture1 = nullptr;
    ESFbo *hueTexture2 = nullptr;
    ESFbo *flowScratch = nullptr;
    ESFbo *flowBack = nullptr;
    ESFbo *flowFwd = nullptr;
    ESFbo *flowBoth = nullptr;
    // The three flows of one direction in one pass: second scratch set and two three-target framebuffers.
    ESFbo *flowScratchBack = nullptr;
    ESFbo *flowScratchFwd = nullptr;
    GLFastFlowSides *fastFlowSidesProg = nullptr;
    GLuint sidesFbo[2] = {0, 0};
    int sidesSupport = -1; // -1 not yet known, 0 no, 1 yes
    ESFbo *work0 = nullptr; // only in a request that keeps nothing
    ESFbo *work1 = nullptr;
    ESFbo *work2 = nullptr;
    bool targetsKeepSteps = true; // the targets made hold the step outputs
    // Outputs of the steps (FlowRules::Step), kept for the next request; baseTexture is the first's.
    ESFbo *sharpen1Out = nullptr;
    ESFbo *base2Out = nullptr;
    ESFbo *sharpen2Out = nullptr;
    ESFbo *flow2Out = nullptr;
    ESFbo *finishOut = nullptr;
    ESFbo *smudgeOut = nullptr;
    cv::Mat workRGBA;
    cv::Mat workLuma;
    GLGaussian *gaussianProg = nullptr;
    GLSharpen1 *sharpenProg = nullptr;
    GLGaussian1 *gaussian1Prog = nullptr;
    GLSST *sstProg = nullptr;
    GLTFM *tfmProg = nullptr;
    GLLIC *licProg = nullptr;
    GLFastFlow *fastFlowProg = nullptr;
    GLFastFlowA *fastFlowAProg = nullptr;
    GLFastFlowB *fastFlowBProg = nullptr;
    GLScarify *scarifyProg = nullptr;
    GLHSLAdjust *hslProg = nullptr;
    TGFilter guidedFilter;
    int targetWidth = 0;
    int targetHeight = 0;
    cv::Mat stageInput;
    cv::Mat resultRGBA;
    cv::Mat stage1Cache;
    bool newFullInput = true;
    QVariantMap defaultCopy;

    PlaneKey runKey;        // plane of the last request
    QVariantMap runParams;  // its parameters
    int doneThrough = -1;   // its last step whose output is in place (stage1Cache for Flow1)

    QElapsedTimer passClock;
    int passes = 0;
};
