#pragma once

#include "ESFbo.h"
#include "Expressive.h"
#include "TImProc.h"

#include <QSize>
#include <QVariantMap>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

class GLSST;
class GLTFM;
class GLLIC;
class GLHSLAdjust;
class GLProg;
class GLStrokes;

// Worker-side processor of Expressive: strokes stamped along the flow field at the working size,
// then canvas, lighting, smudge, colour and finishing passes.
class ExpressiveProc : public TImProc
{
    Q_OBJECT
public:
    ExpressiveProc(QObject *effect, std::shared_ptr<Expressive::Folder> folder);
    ~ExpressiveProc() override;

    bool procFullInput(ESTImage full) override;
    ESTImage updateOutput(ESTImage full, ESTImage in, ESTImage in1, QVariantMap params) override;
    bool releaseGLResources();

    // Working size for a full image: long side at most 2048 (4096 in running mode) and the GL limit.
    static QSize workingSize(const QSize &full, bool runningMode, int maxTexture);
    // Size of the plane the last request painted at; strokes drawn by it.
    static QSize lastWorkingSize();
    static int lastStrokeCount();

    // Steps of the painting in their order; each reads its own keys and the output of the steps before.
    enum Step { Strokes, Composite, Smudge, Colour, Finish, StepCount };
    // The first step that reads the key; a key no step names counts as read by the strokes,
    // "runningMode" only chooses the working plane (StepCount).
    static int stepOf(const QString &key);
    // The first step that reads a key whose values differ between the maps; StepCount when none.
    static int firstChangedStep(const QVariantMap &a, const QVariantMap &b);
    // The first step the last request ran (StepCount when it reused the whole painting).
    static int lastFirstStep();

    struct Stroke
    {
        float x, y, angle, halfLength, halfWidth;
        float r, g, b, a;
    };
    struct Brush
    {
        QString path;
        float aspect = 3.0f;
        float spacing = 0.55f;
        cv::Mat stamp; // RGBA8: grey height, alpha coverage
    };
    // Brush file (JSON) with its stamp; an unreadable file gives an empty stamp.
    static Brush loadBrush(const QString &jsonPath);
    // Strokes of a plane: colour source (RGBA8), tangent field (float RGBA: tangent, edge strength).
    static std::vector<Stroke> placeStrokes(const cv::Mat &colour, const cv::Mat &field, const QVariantMap &params,
                                            const Brush &brush, float scale);

private:
    // True when the plane (and the targets) are new.
    bool preparePlane(const ESTImage &source, bool runningMode);
    cv::Mat loadCanvas(const QString &path);
    Brush prepareBrush(const QString &dataPath, const QVariantMap &params);
    void prepareCanvas(const QString &dataPath, const QVariantMap &params);
    void drawStrokes(const std::vector<Stroke> &strokes);
    // The passes after the strokes, from step start on; false when the request was cancelled.
    bool finishPainting(const QVariantMap &params, float scale, int start);
    static ESTImage requestedRegion(const cv::Mat &painted, const ESTImage &full, const ESTImage &in,
                                    const QSize &sourceSize);

    std::shared_ptr<Expressive::Folder> m_folder;
    int m_planeUid = -1;
    QSize m_planeSize;
    cv::Mat m_work;  // RGBA8 at the working size
    cv::Mat m_soft;  // softened colours
    cv::Mat m_field; // tangent field
    ESFbo *m_softTex = nullptr;
    ESFbo *m_fieldTex = nullptr;
    ESFbo *m_hue1 = nullptr;
    ESFbo *m_hue2 = nullptr;
    ESFbo *m_paint = nullptr;
    ESFbo *m_height = nullptr;
    ESFbo *m_composited = nullptr;
    ESFbo *m_smudged = nullptr;
    ESFbo *m_coloured = nullptr;
    ESFbo *m_finished = nullptr;
    ESFbo *m_stampTex = nullptr;
    ESFbo *m_canvasTex = nullptr;
    QString m_stampPath;
    QString m_canvasPath;
    QVariantMap m_runParams; // parameters of the last request
    int m_doneThrough = -1;  // the last step whose output holds for them on this plane
    int m_strokeCount = 0;
    GLSST *m_sst = nullptr;
    GLTFM *m_tfm = nullptr;
    GLLIC *m_lic = nullptr;
    GLHSLAdjust *m_hsl = nullptr;
    GLProg *m_composite = nullptr;
    GLProg *m_grade = nullptr;
    GLStrokes *m_strokes = nullptr;
};
