/*
 * Runs a two-stage line and flow effect, then finishing and a smudge, partly on the CPU and mostly
 * as GL passes between textures. updateOutput() plans a working plane, finds the first step whose
 * parameters changed, runs from there on and reads the last target back. doneThrough names the
 * last step whose output still holds, for the plane in runKey and the parameters in runParams. If
 * keepsForReuse() is true, the step outputs stay for the next request; if not, the steps share a
 * few targets that are dropped after the run. The GL program objects are shared between steps, so
 * each step sets their fields again before drawing.
 */
#include "FlowProcDev.h"
#include "GLTurns.h"
#include "KvLog.h"
#include "GLFastFlow.h"
#include "GLFastFlowA.h"
#include "GLFastFlowB.h"
#include "GLFastFlowSides.h"
#include "GLGaussian.h"
#include "GLGaussian1.h"
#include "GLHSLAdjust.h"
#include "GLLIC.h"
#include "GLSST.h"
#include "GLScarify.h"
#include "GLSharpen1.h"
#include "GLTFM.h"
#include "TImprocServer.h"
#include "Zeleffect.h"

#include <QDateTime>
#include <QDebug>
#include <QMutex>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <algorithm>
#include <atomic>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

std::atomic<bool> g_profiling{false};
// Written once a run has been read back, so a cancelled request leaves the number of the run
// before it.
std::atomic<int> g_passCount{0};
std::atomic<bool> g_combinedFlows{true};
QMutex g_profileMutex;
QList<QPair<QString, double>> g_profile;
// Filled pass by pass during a run and copied to g_profile only at its end, so lastProfile() shows
// a completed run and not a partial one.
QList<QPair<QString, double>> g_profileRun;

QOpenGLFunctions *gl()
{
    return TImprocServer::glFunctions();
}

// The null matters as much as the delete: the create methods build only what is null, and the
// release methods may run several times over the same pointers.
template <typename T> void deleteAndNull(T *&p)
{
    delete p;
    p = nullptr;
}

#ifndef GL_MAX_DRAW_BUFFERS
// Standard GL values, defined here for headers of a GL level that lacks multiple draw buffers.
#define GL_MAX_DRAW_BUFFERS 0x8824
#endif
#ifndef GL_MAX_COLOR_ATTACHMENTS
#define GL_MAX_COLOR_ATTACHMENTS 0x8CDF
#endif
#ifndef GL_COLOR_ATTACHMENT1
#define GL_COLOR_ATTACHMENT1 0x8CE1
#endif
#ifndef GL_COLOR_ATTACHMENT2
#define GL_COLOR_ATTACHMENT2 0x8CE2
#endif

} // namespace

// defaultCopy stays empty if the owner is not a Zeleffect; the checks for default parameters then
// compare with an empty map.
FlowProcDev::FlowProcDev(QObject *effect) : TImProc(effect)
{
    gaussTable.create(1023, 1, CV_32F);
    gaussTable.setTo(0);
    if (Zeleffect *e = qobject_cast<Zeleffect *>(effect))
        defaultCopy = e->defaultParams();
}

FlowProcDev::~FlowProcDev()
{
    releaseGLResources();
}

float FlowProcDev::clampParam(QVariantMap params, QString key, float low, float high)
{
    return FlowRules::clampParam(params, key, low, high);
}

// Compares with the parameters of the last planned run, whether or not that run got to its end.
bool FlowProcDev::stage1Changed(const QVariantMap &params) const
{
    return !FlowRules::sameKeys(params, runParams, FlowRules::stage1Keys());
}

bool FlowProcDev::stage1AtDefaults(const QVariantMap &params) const
{
    return FlowRules::sameKeys(params, defaultCopy, FlowRules::stage1Keys());
}

void FlowProcDev::setProfiling(bool on)
{
    g_profiling = on;
}

// When forbidden, a flow with scarify above 0 draws its three results one after the other: 3 x 16
// passes and the mix, 49 in all, instead of 16 + 1 = 17.
void FlowProcDev::setCombinedFlows(bool allowed)
{
    g_combinedFlows = allowed;
}

int FlowProcDev::lastPassCount()
{
    return g_passCount;
}

QList<QPair<QString, double>> FlowProcDev::lastProfile()
{
    QMutexLocker lock(&g_profileMutex);
    return g_profile;
}

// Books the time since the previous mark under this pass and restarts the clock, so the entries
// add up without overlap. Nanoseconds become milliseconds: 2500000 is stored as 2.5.
void FlowProcDev::mark(const char *pass)
{
    if (!g_profiling)
        return;
    // GL calls may return before their work is done; finishing first charges that work to the pass
    // that issued it.
    GLTurns::finish();
    g_profileRun.append({QString::fromLatin1(pass), double(passClock.nsecsElapsed()) / 1e6});
    passClock.restart();
}

// Builds only the programs that are still null, so repeated calls cost little. The program for the
// combined flows is not among them: flowSides() makes it on first use.
void FlowProcDev::createPrograms()
{
    if (!gaussianProg)
        gaussianProg = new GLGaussian();
    if (!sharpenProg)
        sharpenProg = new GLSharpen1();
    if (!gaussian1Prog)
        gaussian1Prog = new GLGaussian1();
    if (!fastFlowProg)
        fastFlowProg = new GLFastFlow();
    if (!sstProg)
        sstProg = new GLSST();
    if (!tfmProg)
        tfmProg = new GLTFM();
    if (!licProg)
        licProg = new GLLIC();
    if (!fastFlowAProg)
        fastFlowAProg = new GLFastFlowA();
    if (!fastFlowBProg)
        fastFlowBProg = new GLFastFlowB();
    if (!scarifyProg)
        scarifyProg = new GLScarify();
    if (!hslProg)
        hslProg = new GLHSLAdjust();
}

// Needs createPrograms() first, because the hue tables are built and held by hslProg. The old
// textures are deleted before new ones replace them, so the method can be called again.
void FlowProcDev::createTables()
{
    delete gaussTexture;
    gaussTexture = new ESFbo(1023, 1, 2);
    hslProg->buildHueWeightTables();
    delete hueTexture1;
    delete hueTexture2;
    hueTexture1 = new ESFbo(1024, 1, 3);
    hueTexture2 = new ESFbo(1024, 1, 3);
    // The reshape turns the table into a single row of four-channel texels, the layout of the 1024
    // x 1 texture.
    hueTexture1->upload(hslProg->hueTable1.reshape(4, 1));
    hueTexture2->upload(hslProg->hueTable2.reshape(4, 1));
}

// Reads no pixels yet: prepareWorkPlane() fetches them when a request needs them. An empty image
// or a cancelled request returns false and leaves the kept steps as they are.
bool FlowProcDev::procFullInput(ESTImage full)
{
    qCDebug(lcEffects) << "Quickadjust::procInputs - entered";
    if (isCancelled() || full.isEmpty())
        return false;
    createPrograms();
    createTables();
    // Makes the next planSteps() discard every kept step, even if the image ids look the same.
    newFullInput = true;
    return true;
}

// The flow loops draw without this helper and therefore count their passes themselves.
void FlowProcDev::run(GLProg *prog, const QList<ESFbo> &inputs, const ESFbo &out)
{
    ++passes;
    prog->proc(inputs, out);
}

// Returns the input itself when all parameters are at their defaults, and an empty image when the
// input is empty or the request was cancelled. Any other result has the size, dec and offset of
// in.
ESTImage FlowProcDev::updateOutput(ESTImage full, ESTImage in, ESTImage, QVariantMap params)
{
    // All parameters at their defaults: the effect leaves the image as it is.
    if (!in.isEmpty() && FlowRules::atDefaults(params, defaultCopy))
        return in;

    const bool highRes = params.value(QStringLiteral("runningMode")).toBool();
    qCDebug(lcEffects) << "Auralo run in highRes is:" << highRes << highRes;
    if (in.isEmpty())
        return ESTImage();
    beginRun();

    const int maxTexture = TImprocServer::instance()->glMaxTextureSize();
    const FlowRules::WorkPlan plan = FlowRules::workPlan(full.isEmpty() ? QSize() : full.size(), in.size(),
                                                         in.dec(), highRes, maxTexture);
    const RunSteps steps = planSteps(full, in, plan, params);
    // No step after Base2 reads the CPU planes, so a later start skips building them. A true
    // return means the targets were reallocated; with a start above 0 the outputs that the run
    // wanted to build on are lost.
    if (steps.start <= FlowRules::Base2 && prepareWorkPlane(full, in, plan, maxTexture) && steps.start > 0) {
        // Cannot happen for an unchanged plane; the outputs are gone with the targets.
        doneThrough = -1;
        // The second call cannot come back here: with doneThrough at -1 the start is at most -1 +
        // 1 = 0.
        return updateOutput(full, in, ESTImage(), params);
    }
    mark("prepare");
    ESFbo *stage2 = nullptr;
    ESFbo *fin = nullptr;
    // The order is fixed, since each stage reads what the one before left behind. After a cancel
    // the chain stops; a keeping request retains the steps that were completed, and the others are
    // dropped.
    if (isCancelled() || !runStage1(steps, params) || !runStage2(steps, params, stage2) ||
        !runFinish(steps, params, stage2, fin)) {
        if (!keepsForReuse())
            dropRun();
        return ESTImage();
    }
    return readBack(fin, in);
}

// The clock starts before planning, so the "prepare" entry covers planning, building the plane
// and, on a first run, creating programs and tables.
void FlowProcDev::beginRun()
{
    passes = 0;
    if (g_profiling) {
        g_profileRun.clear();
        passClock.start();
    }
    // Programs and tables exist even when no full-resolution input was prepared yet.
    if (!hslProg || !gaussTexture || !hueTexture1 || !hueTexture2) {
        createPrograms();
        createTables();
    }
}

// Decides where the run starts and at once records the new plane and parameters as the current
// ones. It must be called once per attempt and before any step, because the steps only move
// doneThrough forward from the value set here.
FlowProcDev::RunSteps FlowProcDev::planSteps(const ESTImage &full, const ESTImage &in, const FlowRules::WorkPlan &plan,
                                             const QVariantMap &params)
{
    // Working plane: which one, and whether the steps of the last request still hold for it.
    PlaneKey key;
    // Two requests share step outputs only if both images, the source plane, dec and the size
    // agree. An absent full image counts as id 0.
    key.inUid = in.uid();
    key.fullUid = full.isEmpty() ? 0 : full.uid();
    key.source = int(plan.source);
    key.dec = plan.dec;
    key.size = plan.size;
    if (newFullInput || !(key == runKey) || !keepsForReuse())
        doneThrough = -1;
    newFullInput = false;
    // Steps before the first one whose keys changed keep their outputs. Stage 1 at its defaults
    // leaves the line pass unrun, so leaving the defaults starts from that pass at the latest.
    RunSteps steps;
    steps.atDefaults1 = stage1AtDefaults(params);
    // The start can't lie beyond the first step that isn't done. If the last run was cancelled
    // after step 3 and the parameters now differ first at step 6, the start is min(6, 3 + 1) = 4.
    steps.start = std::min(FlowRules::firstChangedStep(params, runParams), doneThrough + 1);
    if (steps.atDefaults1 != stage1AtDefaults(runParams))
        steps.start = std::min(steps.start, int(FlowRules::Sharpen1));
    // Lowered before the steps run, because runParams is replaced now. If this run is cancelled, a
    // repeat with the same parameters finds no change, and only doneThrough tells it that the
    // outputs from start on are stale.
    doneThrough = steps.start - 1;
    runKey = key;
    runParams = params;

    steps.d = plan.dec;
    steps.U = plan.U;
    steps.vSpread = FlowRules::rawParam(params, QStringLiteral("vignetteSpread"));
    steps.vSize = float(1.0 - double(FlowRules::rawParam(params, QStringLiteral("vignetteSize"))));
    return steps;
}

// Fills workRGBA and workLuma for the planned size and makes the targets fit. Returns true if the
// targets were allocated anew, which means that every step output they held is gone.
bool FlowProcDev::prepareWorkPlane(const ESTImage &full, const ESTImage &in, const FlowRules::WorkPlan &plan,
                                   int maxTexture)
{
    if (plan.source == FlowRules::HalfPlane) {
        // A copied cv::Mat shares its pixels, and baseProcess() writes into workRGBA in place. The
        // clone keeps the half plane of the input image from being changed.
        workRGBA = full.halfRGBA().clone();
        if (workRGBA.empty())
            pyrDownHalf(full.toRGBA(), workRGBA);
        workLuma = full.halfY();
    } else if (plan.source == FlowRules::FullPlane) {
        workRGBA = full.toRGBA();
        workLuma = full.fullY();
    } else {
        workRGBA = in.toRGBA();
        workLuma = in.fullY();
    }
    // Colour and luma are halved together, because the guided filter needs its guide at the size
    // of the image. One round brings a width of 20000 to about 10000, below a limit of 16384.
    for (int i = 0; i < plan.halvings; ++i) {
        cv::Mat r, y;
        pyrDownHalf(workRGBA, r);
        pyrDownHalf(workLuma, y);
        workRGBA = r;
        workLuma = y;
    }
    if (plan.halvings > 0)
        qCWarning(lcEffects) << "FlowProcDev: working plane reduced to" << plan.size << "to fit the GL texture limit"
                             << maxTexture;
    const int w = workRGBA.cols;
    const int h = workRGBA.rows;
    const bool keep = keepsForReuse();
    // With the same size and the same way of keeping steps, the targets stay, and with them the
    // outputs that later requests reuse.
    if (w == targetWidth && h == targetHeight && keep == targetsKeepSteps)
        return false;
    // Frees the old set before the new one is allocated, so that both never occupy memory at once.
    releaseWorkTargets();
    // Both modes need these seven: work2 takes blurs, and work1 takes the flow of stage 1. A
    // keeping request adds one target for each stored step; a request that keeps nothing adds only
    // work0, which it alternates with work1.
    std::vector<ESFbo **> made = {&baseTexture, &flowScratch, &flowBack, &flowFwd, &flowBoth, &work1, &work2};
    if (keep)
        made.insert(made.end(), {&sharpen1Out, &base2Out, &sharpen2Out, &flow2Out, &finishOut, &smudgeOut});
    else
        made.push_back(&work0);
    for (ESFbo **t : made)
        *t = new ESFbo(w, h, 1);
    targetWidth = w;
    targetHeight = h;
    targetsKeepSteps = keep;
    // Comes after the loop because it attaches the textures of the flow targets just made, and it
    // reads targetWidth and targetHeight.
    createSidesTargets();
    return true;
}

void FlowProcDev::releaseWorkTargets()
{
    releaseFlowTargets();
    for (ESFbo **t : {&baseTexture, &work0, &work1, &work2, &sharpen1Out, &base2Out, &sharpen2Out, &flow2Out,
                      &finishOut, &smudgeOut})
        deleteAndNull(*t);
    // A width and height of 0 match no plane, so the next prepareWorkPlane() allocates again.
    targetWidth = 0;
    targetHeight = 0;
}

// Leaves targetWidth and targetHeight set, so a later plane of the same size would be taken to
// have its flow targets still. Call it alone only if releaseWorkTargets() follows before the next
// request, as it does for requests that keep nothing.
void FlowProcDev::releaseFlowTargets()
{
    // The framebuffers go first, since the textures deleted below are attached to them.
    releaseSidesTargets();
    for (ESFbo **t : {&flowScratch, &flowBack, &flowFwd, &flowBoth})
        deleteAndNull(*t);
}

// Counts four bytes per pixel for each target that exists, so a 1000 x 800 target adds 3200000,
// plus the pixel data of the four image buffers. Released buffers add 0; the lookup textures and
// workLuma are left out.
size_t FlowProcDev::heldBytes() const
{
    size_t bytes = 0;
    for (const ESFbo *t : {baseTexture, flowScratch, flowBack, flowFwd, flowBoth, flowScratchBack, flowScratchFwd,
                           work0, work1, work2, sharpen1Out, base2Out, sharpen2Out, flow2Out, finishOut, smudgeOut})
        if (t)
            bytes += size_t(t->width()) * size_t(t->height()) * 4;
    for (const cv::Mat *m : {&workRGBA, &stage1Cache, &stageInput, &resultRGBA})
        bytes += m->total() * m->elemSize();
    return bytes;
}

// Forgets the planes, the targets and the record of finished steps, but keeps programs and lookup
// tables, which don't depend on the image size. The next request starts at step 0.
void FlowProcDev::dropRun()
{
    releaseWorkTargets();
    workRGBA.release();
    stage1Cache.release();
    stageInput.release();
    doneThrough = -1;
    runKey = PlaneKey();
}

// Tells where a step writes its output, and so where the next one reads it. The result target
// stage2 matters only for Finish and Smudge with shared targets. Flow1 is not asked for here,
// because its output goes to stage1Cache.
ESFbo *FlowProcDev::stepOut(FlowRules::Step step, ESFbo *stage2) const
{
    if (targetsKeepSteps) {
        switch (step) {
        case FlowRules::Sharpen1:
            return sharpen1Out;
        case FlowRules::Base2:
            return base2Out;
        case FlowRules::Sharpen2:
            return sharpen2Out;
        case FlowRules::Flow2:
            return flow2Out;
        case FlowRules::Finish:
            return finishOut;
        default:
            return smudgeOut;
        }
    }
    // The line pass of each stage reads its input from one target and writes the other; the flow
    // after it writes back over the input; finishing takes the target the stage's result is not
    // in, and the smudge the one it is in.
    switch (step) {
    case FlowRules::Sharpen1:
    case FlowRules::Sharpen2:
        return work0;
    case FlowRules::Base2:
    case FlowRules::Flow2:
        return work1;
    case FlowRules::Finish:
        // With radius1 at 0 the result of stage 2 is in work0, so finishing writes work1 and the
        // smudge work0; with radius1 above 0 the two are swapped. No pass then writes the texture
        // it reads.
        return stage2 == work1 ? work0 : work1;
    default:
        return stage2;
    }
}

// On false the caller has to stop: doneThrough still names the step before, and the output of this
// one must not be used.
bool FlowProcDev::stepDone(int step, const char *pass)
{
    // Each step from the first changed one on: its output replaces the one it had, then it counts as
    // done, unless the request was given up (a pass may have stopped part-way).
    mark(pass);
    if (isCancelled())
        return false;
    doneThrough = step;
    return true;
}

bool FlowProcDev::runStage1(const RunSteps &steps, const QVariantMap &params)
{
    // Stage 1: the base step, then the line pass and the flow; a no-op while its keys are at defaults.
    const int start = steps.start;
    if (start <= FlowRules::Flow1 && !steps.atDefaults1)
        qCDebug(lcEffects) << "********************Not Skip first stage, using cached results**************************\n";
    else
        qCDebug(lcEffects) << "********************Skip first stage, using cached results**************************\n";
    // baseTexture is filled even while the stage is at its defaults, because the smudge reads it
    // at the very end.
    if (start <= FlowRules::Base1) {
        const float basesharpness = clampParam(params, "basesharpness", 0, 1);
        const float baseradius = clampParam(params, "baseradius", 0, 1);
        // Parameters between 0 and 1 describe sizes relative to the plane; multiplying by U turns
        // them into lengths for this one.
        baseProcess(workRGBA, basesharpness, baseradius * steps.U, 0.3f);
        if (isCancelled())
            return false;
        baseTexture->upload(workRGBA);
        // At the defaults the flow step below still takes its pixels from workRGBA, so the plane
        // can go early only if the stage really runs.
        if (!targetsKeepSteps && !steps.atDefaults1)
            workRGBA.release(); // in the texture now
        if (!stepDone(FlowRules::Base1, "stage1-base"))
            return false;
    }
    if (start <= FlowRules::Sharpen1 && !steps.atDefaults1) {
        const float sharpness = clampParam(params, "sharpness", 0, 1);
        const float linewidth = clampParam(params, "linewidth", 0, 1);
        const float threshold = clampParam(params, "threshold", 0, 1);
        const float colorization = clampParam(params, "colorization", 0, 1);
        const float saturation = clampParam(params, "saturation", -1, 1);
        const float brightness = clampParam(params, "brightness", -1, 1);
        const float contrast = clampParam(params, "contrast", -1, 1);
        const float hue = clampParam(params, "hue", -1, 1);
        const float inverse = clampParam(params, "inverse", 0, 1);
        const float L = FlowRules::lineWidth(linewidth, steps.U);
        // Maps -1..1 to a factor of 0..4 with 1 in the middle: -0.5 gives 0.5, 0 gives 1 and 0.5
        // gives 2.5.
        const float S = saturation >= 0 ? 3.0f * saturation + 1.0f : saturation + 1.0f;
        qCDebug(lcEffects) << "sharpness:" << sharpness << " linewidth:" << L << " contrast:" << contrast
                           << "saturation:" << saturation;
        // This stage rescales two parameters that stage 2 passes on as they are: a threshold of
        // 0.4 arrives as 0.2, a colorization of 0.5 as 3.
        sharpen(baseTexture, stepOut(FlowRules::Sharpen1), work2, L, sharpness, threshold * 0.5f, colorization * 6.0f,
                S, brightness, hue, contrast, inverse, steps.vSize, steps.vSpread, steps.d);
        if (!stepDone(FlowRules::Sharpen1, "stage1-sharpen"))
            return false;
    }
    // stage1Cache still holds the result of an earlier request.
    if (start > FlowRules::Flow1)
        return true;
    if (steps.atDefaults1) {
        // With the stage at its defaults, the working plane is its result. A keeping request
        // copies it so that cache and plane don't share pixels; otherwise the buffer is simply
        // handed over.
        stage1Cache = targetsKeepSteps ? workRGBA.clone() : workRGBA;
        if (!targetsKeepSteps)
            workRGBA.release();
    } else {
        const float radius = clampParam(params, "radius", 0, 1);
        const float diffusion = clampParam(params, "diffusion", -1, 1);
        const float scarify = clampParam(params, "scarify", 0, 1);
        const float inverse = clampParam(params, "inverse", 0, 1);
        ESFbo *res = stepOut(FlowRules::Sharpen1);
        // Radius 0 means no flow at all: the output of the line pass is then the result of the
        // stage.
        if (radius > 0) {
            if (!flow2(res, work1, radius, diffusion, scarify, inverse, steps.U, steps.d))
                return false;
            res = work1;
        }
        // The result returns to the CPU because the base step of stage 2 works on a cv::Mat.
        res->download(stage1Cache);
    }
    return stepDone(FlowRules::Flow1, "stage1-flow");
}

// Sets stage2 to the target that holds the result of the stage, also when all its steps are
// skipped, since runFinish() reads from it in any case.
bool FlowProcDev::runStage2(const RunSteps &steps, const QVariantMap &params, ESFbo *&stage2)
{
    // Stage 2: its base step is still guided by the working luma.
    const int start = steps.start;
    const float U = steps.U;
    // baseProcess() changes stageInput in place. A keeping request needs stage1Cache untouched,
    // because a later one may start again at this very step.
    if (start <= FlowRules::Base2) {
        // A request that keeps nothing takes the stage-1 result over instead of copying it.
        stageInput = targetsKeepSteps ? stage1Cache.clone() : stage1Cache;
        if (!targetsKeepSteps)
            stage1Cache.release();
        baseProcess(stageInput, clampParam(params, "basesharpness1", -1, 1),
                    clampParam(params, "baseradius1", -1, 1) * U, 0.3f);
        if (isCancelled())
            return false;
        stepOut(FlowRules::Base2)->upload(stageInput);
        if (!targetsKeepSteps)
            stageInput.release();
        if (!stepDone(FlowRules::Base2, "stage2-base"))
            return false;
    }
    if (start <= FlowRules::Sharpen2) {
        const float sharpness1 = clampParam(params, "sharpness1", 0, 1);
        const float linewidth1 = clampParam(params, "linewidth1", 0, 1);
        const float colorization1 = clampParam(params, "colorization1", 0, 1);
        const float saturation1 = clampParam(params, "saturation1", -1, 1);
        const float brightness1 = clampParam(params, "brightness1", -1, 1);
        const float threshold1 = clampParam(params, "threshold1", 0, 1);
        const float hue1 = clampParam(params, "hue1", -1, 1);
        const float contrast1 = clampParam(params, "contrast1", -1, 1);
        const float inverse1 = clampParam(params, "inverse1", 0, 1);
        sharpen(stepOut(FlowRules::Base2), stepOut(FlowRules::Sharpen2), work2, FlowRules::lineWidth(linewidth1, U),
                sharpness1, threshold1, colorization1, saturation1, brightness1, hue1, contrast1, inverse1, steps.vSize,
                steps.vSpread, steps.d);
        if (!stepDone(FlowRules::Sharpen2, "stage2-sharpen"))
            return false;
    }
    const float radius1 = clampParam(params, "radius1", 0, 1);
    // Chosen before the early return below: a request that starts at finishing must know the
    // target too. Without a flow, the line pass output is the result.
    stage2 = radius1 > 0 ? stepOut(FlowRules::Flow2) : stepOut(FlowRules::Sharpen2);
    if (start > FlowRules::Flow2)
        return true;
    if (radius1 > 0 &&
        !flow2(stepOut(FlowRules::Sharpen2), stepOut(FlowRules::Flow2), radius1, clampParam(params, "diffusion1", -1, 1),
               clampParam(params, "scarify1", 0, 1), clampParam(params, "inverse1", 0, 1), U, steps.d))
        return false;
    if (!targetsKeepSteps)
        releaseFlowTargets(); // no later step of this request reads them
    // Reached with radius1 at 0 as well, so a flow that had nothing to do still counts as done.
    return stepDone(FlowRules::Flow2, "stage2-flow");
}

// Sets fin to the target with the final image: the smudge output if smudgesize is above 0,
// otherwise the finishing output. This too happens when both steps are skipped.
bool FlowProcDev::runFinish(const RunSteps &steps, QVariantMap params, ESFbo *stage2, ESFbo *&fin)
{
    // Finishing and smudge (the smudge follows the base image of stage 1).
    ESFbo *finished = stepOut(FlowRules::Finish, stage2);
    if (steps.start <= FlowRules::Finish) {
        // work2 is only scratch here; its content isn't needed after the call.
        postProcess(stage2, work2, finished, params, steps.U);
        if (!stepDone(FlowRules::Finish, "finish"))
            return false;
    }
    const float s = clampParam(params, "smudgesize", 0, 1) * steps.U;
    fin = s > 0 ? stepOut(FlowRules::Smudge, stage2) : finished;
    if (steps.start > FlowRules::Smudge)
        return true;
    if (s > 0)
        smudge(baseTexture, finished, fin, s, steps.d);
    return stepDone(FlowRules::Smudge, "smudge");
}

// Downloads the final target and returns it at the size and position of in. For a request that
// keeps nothing, fin is deleted on the way and must not be used afterwards.
ESTImage FlowProcDev::readBack(ESFbo *fin, const ESTImage &in)
{
    cv::Mat finalRGBA;
    fin->download(finalRGBA);
    mark("readback");
    // A request that keeps nothing lets its targets and planes go before the output is made.
    cv::Mat resized;
    // A keeping request resizes into a member, whose buffer cv::resize reuses as long as size and
    // type stay the same.
    cv::Mat &result = keepsForReuse() ? resultRGBA : resized;
    // Must follow the download, because fin is one of the targets that dropRun() deletes.
    if (!keepsForReuse())
        dropRun();
    // The image value builds its own planes from the pixels, so the read-back serves directly.
    const bool outputSize = finalRGBA.cols == in.size().width() && finalRGBA.rows == in.size().height();
    // The working plane can be smaller or larger than the input, for instance after halvings for
    // the texture limit.
    if (!outputSize)
        cv::resize(finalRGBA, result, cv::Size(in.size().width(), in.size().height()), 0, 0, cv::INTER_LINEAR);
    ESTImage out(outputSize ? finalRGBA : result, in.dec(), in.offset());
    mark("output");
    g_passCount = passes;
    if (g_profiling) {
        QMutexLocker lock(&g_profileMutex);
        g_profile = g_profileRun;
    }
    return out;
}

// Smooths the colour channels with workLuma as guide, then combines image and smoothed base by
// sharpness, writing the result into image. workLuma must have the size of image, which
// prepareWorkPlane() ensures by reducing both alike.
bool FlowProcDev::baseProcess(cv::Mat &image, float sharpness, float radius, float baseeps)
{
    // With sharpness 0 the step returns every pixel unchanged, whatever the base.
    if (sharpness == 0.0f)
        return true;
    cv::Mat ch[4];
    cv::split(image, ch);
    const int r = FlowRules::guidedRadius(radius);
    const float eps = FlowRules::guidedEps(baseeps);
    qCDebug(lcEffects) << "baseradius:" << radius << " gradius:" << r << " baseeps:" << baseeps << " eps:" << eps;
    // The guide is the same for the three channels, so its statistics are prepared once.
    guidedFilter.gFc1_estimatePrecomp(workLuma, 2, r, eps, true);
    // Only the three colour channels are filtered. Alpha enters the merged base as it was, so
    // image and base agree in it.
    for (int c = 0; c < 3; ++c)
        guidedFilter.gFc1_applyUp(workLuma, ch[c]);
    cv::Mat base;
    cv::merge(ch, 4, base);
    FlowRules::detailBoost(image, base, sharpness, image);
    return true;
}

// Blurs in horizontally into dst and vertically into blur, then draws the line pass from in and
// blur into dst. As dst doubles as scratch, the three targets must differ: GL leaves reading a
// texture while drawing into it undefined.
bool FlowProcDev::sharpen(ESFbo *in, ESFbo *dst, ESFbo *blur, float lineWidth, float sharpness, float threshold,
                          float colorization, float saturation, float brightness, float hue, float contrast,
                          float inverse, float coverage, float spread, int)
{
    createPrograms();
    qCDebug(lcEffects) << "Colorization: " << colorization;
    gaussianProg->radius = lineWidth;
    gaussianProg->size = in->size();
    gaussianProg->isvertical = 0;
    run(gaussianProg, {*in}, *dst);
    gaussianProg->isvertical = 1;
    run(gaussianProg, {*dst}, *blur);
    qCDebug(lcEffects) << "Threshold vavlue:" << threshold;
    // Stretches 0..1 to 0..9, so 0.5 becomes 4.5; postProcess() uses the same scale.
    sharpenProg->sharpness = float(double(sharpness) * 9.0);
    sharpenProg->threshold = threshold;
    sharpenProg->colorizationFactor = colorization;
    sharpenProg->saturation = saturation;
    sharpenProg->hue = hue;
    sharpenProg->brightness = brightness;
    sharpenProg->contrast = contrast;
    sharpenProg->inverse = inverse;
    // postProcess() sets these fields on the same program object, so every one is set again here
    // or the values of the last finishing pass would leak in.
    sharpenProg->vignetteSize = 2.0f * spread;
    sharpenProg->vignetteSpread = coverage;
    sharpenProg->vignetteSize1 = 2.0f;
    sharpenProg->vignetteSpread1 = 0.5f;
    sharpenProg->vignetteStrength = 0.0f;
    // The line pass has no vignette of its own: it never inherits the finishing pass's centre.
    sharpenProg->vignetteCenter = QVector2D(0.0f, 0.0f);
    run(sharpenProg, {*in, *blur}, *dst);
    return true;
}

// Draws the flow of in into out, using the flow targets as accumulators. A false return means
// cancelled, and out may then hold an unfinished image.
bool FlowProcDev::flow2(ESFbo *in, ESFbo *out, float radius, float diffusion, float scarify, float inverse, float U,
                        int dec)
{
    const int w = in->width();
    const int h = in->height();
    QOpenGLFunctions *f = gl();
    f->glViewport(0, 0, w, h);
    // The accumulators start at the neutral value of the fold: 0 for a running maximum, 1 for the
    // running minimum of the inverse case. The wrong one would win over every sample.
    const float c = inverse != 0.0f ? 1.0f : 0.0f;
    f->glClearColor(c, c, c, 1.0f);
    {
        GLTurns::Turn turn;
        for (ESFbo *t : {out, flowBoth, flowBack, flowFwd}) {
            t->bind();
            f->glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    const float sigma = FlowRules::flowSigma(radius, U);
    qCDebug(lcEffects) << "FlowProc::flow2 = Image Size:" << " width:" << w << " height:" << h << dec << sigma;
    FlowRules::fillGaussTable(gaussTable, sigma);
    // The table is a column of 1023 values; the reshape lays it out as the single row that the
    // texture has.
    gaussTexture->upload(gaussTable.reshape(1, 1));

    const bool mixSides = scarify > 0.0f;
    // sidesFbo[0] is 0 if the driver can't draw into three targets at once. The branch below then
    // gives the same three results one after the other.
    if (mixSides && sidesFbo[0] && g_combinedFlows) {
        // The one-sided flows take the same samples as the two-sided one: all three in one pass each.
        if (!flowSides(in, sigma, diffusion, inverse))
            return false;
    } else {
        // Sixteen directions folded into a running maximum (minimum), ping-ponged between result and
        // flowScratch; with no one-sided flows to mix, the last direction is drawn straight into out.
        auto sixteen = [&](auto *prog, auto setDirection, ESFbo *result, ESFbo *last) {
            if (isCancelled())
                return false;
            prog->size = QSize(w, h);
            prog->inverse = inverse;
            prog->build();
            prog->bind();
            prog->bindInputTexture(*in, 0);
            prog->bindInputTexture(*gaussTexture, 1);
            for (int k = 0; k < 16; ++k) {
                if (k > 0 && isCancelled())
                    return false;
                // Step 0 reads result and writes flowScratch, step 1 reads flowScratch and writes
                // result, and so on. Step 15 is odd, so the full fold ends in last and never in
                // flowScratch; an odd number of directions would break this.
                ESFbo *acc = (k % 2 == 0) ? result : flowScratch;
                ESFbo *target = (k % 2 == 0) ? flowScratch : (k == 15 ? last : result);
                setDirection(prog, float(k));
                prog->setUniforms();
                prog->bindInputTexture(*acc, 2);
                target->bind();
                prog->drawQuad();
                ++passes;
                GLTurns::finish();
            }
            return true;
        };
        fastFlowProg->length = sigma;
        if (!sixteen(fastFlowProg, [&](GLFastFlow *p, float k) { p->bend = diffusion, p->direction = k; }, flowBoth,
                     mixSides ? flowBoth : out))
            return false;
        if (mixSides) {
            // Same two quantities as for the two-sided flow, under other field names: sigma is the
            // length there and the radius here, diffusion the bend.
            auto oneSided = [&](auto *p, float k) { p->radius = sigma, p->diffusion = diffusion, p->currdirection = k; };
            if (!sixteen(fastFlowAProg, oneSided, flowBack, flowBack) || !sixteen(fastFlowBProg, oneSided, flowFwd, flowFwd))
                return false;
        }
    }
    // Both branches above leave the two-sided flow in flowBoth and the one-sided ones in flowBack
    // and flowFwd. Without mixing, out has already been drawn.
    if (mixSides) {
        scarifyProg->scarify = scarify;
        run(scarifyProg, {*flowBoth, *flowBack, *flowFwd}, *out);
        GLTurns::finish();
    }
    GLTurns::finish();
    return true;
}

// Three rounds over three different targets: the blur goes from in through tmp to out, the line
// pass reads in and out and writes tmp, and the HSL pass reads tmp and writes out. in must stay
// intact until the line pass; tmp is free afterwards.
bool FlowProcDev::postProcess(ESFbo *in, ESFbo *tmp, ESFbo *out, QVariantMap &params, float U)
{
    const float postsharpness = clampParam(params, "postsharpness", 0, 1);
    const float postlinewidth = clampParam(params, "postlinewidth", 0, 1);
    const float postthreshold = clampParam(params, "postthreshold", 0, 1);
    const float postcolorization = clampParam(params, "postcolorization", 0, 1);
    const float postsaturation = clampParam(params, "postsaturation", -1, 1);
    const float postbrightness = clampParam(params, "postbrightness", -1, 1);
    const float posthue = clampParam(params, "posthue", -1, 1);
    const float postcontrast = clampParam(params, "postcontrast", -1, 1);
    const float postinverse = clampParam(params, "postinverse", 0, 1);
    const float vignetteSpread = clampParam(params, "vignetteSpread", 0, 1);
    const float vignetteSize = clampParam(params, "vignetteSize", 0, 1);
    const float vSpread = clampParam(params, "vignette.spread", 0, 1);
    const float vSize = clampParam(params, "vignette.size", 0, 1);
    const float vStrength = clampParam(params, "vignette.strength", 0, 1);
    const float cy = clampParam(params, "vignette.center.y", -1, 1);
    const float cx = clampParam(params, "vignette.center.x", -1, 1);
    createPrograms();

    gaussianProg->radius = FlowRules::lineWidth(postlinewidth, U);
    gaussianProg->size = in->size();
    gaussianProg->isvertical = 0;
    run(gaussianProg, {*in}, *tmp);
    gaussianProg->isvertical = 1;
    run(gaussianProg, {*tmp}, *out);
    qCDebug(lcEffects) << "Threshold vavlue:" << postthreshold;

    sharpenProg->threshold = postthreshold;
    sharpenProg->saturation = postsaturation;
    sharpenProg->colorizationFactor = postcolorization;
    sharpenProg->hue = posthue;
    sharpenProg->brightness = postbrightness;
    sharpenProg->sharpness = float(double(postsharpness) * 9.0);
    sharpenProg->contrast = postcontrast;
    sharpenProg->inverse = postinverse;
    // Turns a size of 0..1 round into 2..0: 0 gives 2, 0.25 gives 1.5 and 1 gives 0.
    sharpenProg->vignetteSize = (1.0f - vignetteSize) * 2.0f;
    sharpenProg->vignetteSpread = vignetteSpread;
    sharpenProg->vignetteSize1 = (1.0f - vSize) * 2.0f;
    sharpenProg->vignetteSpread1 = vSpread;
    // Halves the centre from -1..1 to -0.5..0.5 and flips y: x 0.4 and y 0.6 become 0.2 and -0.3.
    sharpenProg->vignetteCenter = QVector2D(cx * 0.5f, -cy * 0.5f);
    sharpenProg->vignetteStrength = vStrength;
    run(sharpenProg, {*in, *out}, *tmp);

    // Writes the coefficients straight into the fields of hslProg, so it must come before the run
    // below.
    FlowRules::hslCoefficients(params, hslProg->hslCoeff1, hslProg->hslCoeff2, hslProg->overallCoeff);
    run(hslProg, {*tmp, *hueTexture1, *hueTexture2}, *out);
    return true;
}

// Derives a field from src in two temporary targets and uses it to draw img into out. Only the
// last pass reads img, and size acts solely through the radius of the second blur. src, img and
// out must be different targets.
bool FlowProcDev::smudge(ESFbo *src, ESFbo *img, ESFbo *out, float size, int)
{
    qCDebug(lcEffects) << "smudge size:" << size;
    const int w = src->width();
    const int h = src->height();
    // a and b alternate as source and destination, so no pass reads the target it writes. They are
    // freed on return.
    ESFbo a(w, h, 3);
    ESFbo b(w, h, 3);
    const QSize sz(w, h);
    gaussianProg->radius = 1.0f;
    gaussianProg->isvertical = 0;
    gaussianProg->size = sz;
    run(gaussianProg, {*src}, a);
    gaussianProg->isvertical = 1;
    run(gaussianProg, {a}, b);
    const int n = FlowRules::smudgeSteps(size);
    sstProg->size = sz;
    run(sstProg, {b}, a);
    // Second blur, this time over the output of sstProg: b to a was that pass, now a goes to b and
    // back to a.
    gaussianProg->radius = float(n);
    gaussianProg->isvertical = 0;
    gaussianProg->size = sz;
    run(gaussianProg, {a}, b);
    gaussianProg->isvertical = 1;
    run(gaussianProg, {b}, a);
    GLTurns::finish();
    tfmProg->size = sz;
    run(tfmProg, {a}, b);
    GLTurns::finish();
    licProg->sigma = 5.0f;
    licProg->size = sz;
    run(licProg, {b, *img}, *out);
    GLTurns::finish();
    return true;
}

// Sets up two framebuffers with three textures each, so that flowSides() can draw three flows per
// pass. The ordinary flow targets must exist already. If the driver can't do it, sidesFbo stays 0
// and flow2() draws the flows separately.
void FlowProcDev::createSidesTargets()
{
    releaseSidesTargets();
    QOpenGLFunctions *f = gl();
    // A negative value means not asked yet. The driver's limits are queried once and the answer is
    // kept as 0 or 1.
    if (sidesSupport < 0) {
        GLint buffers = 0, attachments = 0;
        f->glGetIntegerv(GL_MAX_DRAW_BUFFERS, &buffers);
        f->glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
        sidesSupport = buffers >= 3 && attachments >= 3 ? 1 : 0;
    }
    if (sidesSupport == 0)
        return;
    flowScratchBack = new ESFbo(targetWidth, targetHeight, 1);
    flowScratchFwd = new ESFbo(targetWidth, targetHeight, 1);
    // The first set holds the scratch targets, the second the results. flowSides() relies on this
    // order to end in the results.
    const ESFbo *sets[2][3] = {{flowScratch, flowScratchBack, flowScratchFwd}, {flowBoth, flowBack, flowFwd}};
    const GLenum bufs[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    f->glGenFramebuffers(2, sidesFbo);
    bool complete = true;
    for (int i = 0; i < 2; ++i) {
        f->glBindFramebuffer(GL_FRAMEBUFFER, sidesFbo[i]);
        for (int j = 0; j < 3; ++j)
            f->glFramebufferTexture2D(GL_FRAMEBUFFER, bufs[j], GL_TEXTURE_2D, sets[i][j]->texture(), 0);
        // The list of draw buffers belongs to the bound framebuffer, so it is set for each of the
        // two.
        QOpenGLContext::currentContext()->extraFunctions()->glDrawBuffers(3, bufs);
        complete = complete && f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Clearing sidesSupport keeps later calls from trying again with every new size.
    if (!complete) {
        sidesSupport = 0;
        releaseSidesTargets();
    }
}

void FlowProcDev::releaseSidesTargets()
{
    // Asks for GL functions only if there is something to delete. The zeros also tell flow2() that
    // the combined pass is unavailable.
    if (sidesFbo[0] || sidesFbo[1]) {
        gl()->glDeleteFramebuffers(2, sidesFbo);
        sidesFbo[0] = sidesFbo[1] = 0;
    }
    deleteAndNull(flowScratchBack);
    deleteAndNull(flowScratchFwd);
}

// Same fold as in flow2(), but each draw advances the two-sided and both one-sided flows together.
// flow2() must have cleared the accumulators and uploaded the Gauss table before.
bool FlowProcDev::flowSides(ESFbo *in, float sigma, float diffusion, float inverse)
{
    QOpenGLFunctions *f = gl();
    if (!fastFlowSidesProg)
        fastFlowSidesProg = new GLFastFlowSides();
    GLFastFlowSides *prog = fastFlowSidesProg;
    prog->length = sigma;
    prog->size = in->size();
    prog->inverse = inverse;
    prog->build();
    prog->bind();
    prog->bindInputTexture(*in, 0);
    prog->bindInputTexture(*gaussTexture, 1);
    // Even steps read the results and write the scratch set, odd steps the reverse. Step 15 draws
    // into sidesFbo[1], so the finished flows lie in flowBoth, flowBack and flowFwd.
    const ESFbo *accs[2][3] = {{flowBoth, flowBack, flowFwd}, {flowScratch, flowScratchBack, flowScratchFwd}};
    for (int k = 0; k < 16; ++k) {
        if (isCancelled()) {
            // Unbinds on this way out as well, so that later GL calls don't draw into the three
            // textures.
            f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
        prog->bend = diffusion;
        prog->direction = float(k);
        prog->setUniforms();
        // Units 0 and 1 hold the input and the Gauss table, so the accumulators take 2, 3 and 4.
        for (int j = 0; j < 3; ++j)
            prog->bindInputTexture(*accs[k % 2][j], 2 + j);
        f->glBindFramebuffer(GL_FRAMEBUFFER, sidesFbo[k % 2]);
        prog->drawQuad();
        ++passes;
        GLTurns::finish();
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

// Deletes every GL object this class holds and nulls the pointers. The object remains usable,
// since beginRun() creates programs and tables again when it finds them missing.
bool FlowProcDev::releaseGLResources()
{
    releaseWorkTargets();
    deleteAndNull(fastFlowSidesProg);
    for (ESFbo **t : {&gaussTexture, &hueTexture1, &hueTexture2})
        deleteAndNull(*t);
    deleteAndNull(gaussianProg);
    deleteAndNull(sharpenProg);
    deleteAndNull(gaussian1Prog);
    deleteAndNull(sstProg);
    deleteAndNull(tfmProg);
    deleteAndNull(licProg);
    deleteAndNull(fastFlowProg);
    deleteAndNull(fastFlowAProg);
    deleteAndNull(fastFlowBProg);
    deleteAndNull(scarifyProg);
    deleteAndNull(hslProg);
    // The step outputs went with the targets, so no later request may build on them.
    doneThrough = -1;
    return true;
}
