// FlowProcDev on the engine thread: shortcuts, stage-1 cache, working planes and determinism.
#include "EngineTask.h"
#include "FlowProcDev.h"
#include "GLFastFlow.h"
#include "GLFastFlowA.h"
#include "GLFastFlowB.h"
#include "GLScarify.h"
#include "RoraVuv.h"
#include "TImprocServer.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QOpenGLFunctions>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

// Guards g_log: Qt calls the message handler on whichever thread logs, so a line can arrive from
// the engine thread while another thread touches the list.
QMutex g_logMutex;
QStringList g_log;
// Handler that was active before captureLog; logOf stores it on installing and puts it back
// afterwards.
QtMessageHandler g_previous = nullptr;

// Stores messages of any category and level. Debug lines end here, while info, warnings and above
// also go on to the previous handler. The inner scope drops the lock first, so g_logMutex is not
// held while that handler runs.
void captureLog(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    {
        QMutexLocker lock(&g_logMutex);
        g_log.append(msg);
    }
    if (type != QtDebugMsg && g_previous)
        g_previous(type, ctx, msg);
}

// Log lines written while fn runs.
QStringList logOf(const std::function<void()> &fn)
{
    {
        // Cleared in a scope of its own: captureLog takes the same non-recursive mutex, so a lock
        // still held during fn would block the first message logged.
        QMutexLocker lock(&g_logMutex);
        g_log.clear();
    }
    // Turns on the debug lines of kv.effects. The rule stays in force after logOf returns.
    QLoggingCategory::setFilterRules(QStringLiteral("kv.effects.debug=true"));
    g_previous = qInstallMessageHandler(captureLog);
    fn();
    qInstallMessageHandler(g_previous);
    // The caller gets a copy made under the lock, so a later logOf that clears g_log does not
    // change logs already returned.
    QMutexLocker lock(&g_logMutex);
    return g_log;
}

// Case-sensitive substring search. "Not Skip first stage" itself contains "Skip first stage", so a
// test for the cached path has to look for the longer text with ", using cached".
bool logHas(const QStringList &log, const char *text)
{
    for (const QString &l : log)
        if (l.contains(QLatin1String(text)))
            return true;
    return false;
}

// A small photo-like picture: gradients, a disc and stripes.
cv::Mat picture(int w, int h)
{
    // The pixels depend on w and h alone, so separate calls with one size give identical pictures
    // and regions cut from them fit together. No channel overflows: at 128 x 96 the first runs
    // from 40 to 218, the second from 60 to 178, and the third is 60 or 150.
    cv::Mat m(h, w, CV_8UC4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar(40 + 180 * x / w), uchar(60 + 120 * y / h),
                                              uchar(((x / 6 + y / 9) % 2) * 90 + 60), 255);
    cv::circle(m, cv::Point(w / 3, h / 2), h / 4, cv::Scalar(230, 200, 40, 255), -1);
    cv::line(m, cv::Point(0, h - 1), cv::Point(w - 1, 0), cv::Scalar(20, 20, 120, 255), 2);
    return m;
}

// Starts from the default table, so keys not named here keep their defaults. Tests take a copy and
// change single keys to see which work is repeated.
QVariantMap lookParams()
{
    QVariantMap p = RoraVuv::defaultTable();
    p["sharpness"] = 0.6;
    p["linewidth"] = 0.3;
    p["threshold"] = 0.2;
    p["colorization"] = 0.5;
    p["saturation"] = 0.2;
    p["basesharpness"] = 0.3;
    p["radius"] = 0.5;
    p["diffusion"] = 0.2;
    p["scarify"] = 0.5;
    p["radius1"] = 0.3;
    p["postsharpness"] = 0.3;
    p["smudgesize"] = 0.4;
    p["vignette.size"] = 0.3;
    p["hsl.sat.red"] = -0.4;
    return p;
}

// Exact equality of both planes, without tolerance. Size and emptiness are tested first because
// cv::norm needs matching arrays, and so that two empty images count as different: a render that
// failed twice cannot pass. Offset, decimation and uid are not compared.
bool samePixels(const ESTImage &a, const ESTImage &b)
{
    return a.size() == b.size() && !a.isEmpty() && cv::norm(a.fullY(), b.fullY(), cv::NORM_INF) == 0 &&
           cv::norm(a.halfRGBA(), b.halfRGBA(), cv::NORM_INF) == 0;
}

// Inputs shared by the tests: one picture and two of its quarters, equal in size but different in
// content, with offsets that match where they were cut. clone() gives each quarter a packed buffer
// instead of a view into the larger rows.
struct Fixture
{
    // ESTImage must be a registered metatype before queued signals and QSignalSpy can carry it.
    Fixture() { qRegisterMetaType<ESTImage>(); }
    RoraVuv effect;
    ESTImage full{picture(128, 96), 1, QPoint()};
    ESTImage regionA{picture(128, 96)(cv::Rect(0, 0, 64, 48)).clone(), 1, QPoint(0, 0)};
    ESTImage regionB{picture(128, 96)(cv::Rect(64, 48, 64, 48)).clone(), 1, QPoint(64, 48)};
};

} // namespace

// Follows one processor through a chain of requests, so the order matters: each log check depends
// on what the request before it left in the cache. An ASSERT inside the lambda leaves only the
// lambda, not the test function.
TEST(FlowProc, ShortcutsAndStageOneCache)
{
    Fixture f;
    ASSERT_TRUE(runOnEngine([&] {
        FlowProcDev p(&f.effect);
        const QVariantMap defaults = RoraVuv::defaultTable();
        // Defaults: the input itself, also before any preparation.
        EXPECT_EQ(p.updateOutput(f.full, f.full, ESTImage(), defaults).uid(), f.full.uid());
        // The uid tells the input handed back from a new image with equal pixels, which a pixel
        // comparison could not do.
        ASSERT_TRUE(p.procFullInput(f.full));
        EXPECT_EQ(p.updateOutput(f.full, f.full, ESTImage(), defaults).uid(), f.full.uid());
        // An empty region gives an empty result even when the parameters ask for work, and an
        // empty full input is refused with false.
        EXPECT_TRUE(p.updateOutput(f.full, ESTImage(), ESTImage(), lookParams()).isEmpty());
        EXPECT_FALSE(p.procFullInput(ESTImage()));

        QVariantMap look = lookParams();
        ESTImage first;
        // The requests so far returned the input or nothing, so no stage 1 exists yet for this
        // look and it has to be computed.
        QStringList log = logOf([&] { first = p.updateOutput(f.full, f.full, ESTImage(), look); });
        EXPECT_TRUE(logHas(log, "Not Skip first stage"));
        EXPECT_EQ(first.size(), QSize(128, 96));
        EXPECT_NE(first.uid(), f.full.uid());

        // A finishing key only: stage 1 comes from the cache.
        look["postsharpness"] = 0.8;
        look["hsl.hue.red"] = 0.3;
        log = logOf([&] { p.updateOutput(f.full, f.full, ESTImage(), look); });
        EXPECT_TRUE(logHas(log, "Skip first stage, using cached"));
        // Both messages are checked, so a request that used the cache and still computed stage 1
        // would fail.
        EXPECT_FALSE(logHas(log, "Not Skip"));

        // Back to the first parameters: the same picture as computed the first time.
        ESTImage again = p.updateOutput(f.full, f.full, ESTImage(), lookParams());
        // The cached stage 1 has meanwhile served a request with postsharpness 0.8 and another red
        // hue. Exact equality with the first picture shows that neither value left a trace.
        EXPECT_TRUE(samePixels(first, again));

        // Keys that stage 1 reads, each set to 0 in a fresh copy of the look. vignetteSize is a
        // different key from the vignette.size that lookParams sets; only the former belongs to
        // stage 1.
        for (const char *key : {"radius", "vignetteSize"}) {
            QVariantMap q = lookParams();
            q[key] = 0.0;
            log = logOf([&] { p.updateOutput(f.full, f.full, ESTImage(), q); });
            EXPECT_TRUE(logHas(log, "Not Skip first stage")) << key;
        }
    }));
}

// A result may depend on the request alone, not on what the processor did before. Each part puts a
// processor with some history against one without it, or against its own earlier answer.
TEST(FlowProc, SameRequestSameResult)
{
    Fixture f;
    ASSERT_TRUE(runOnEngine([&] {
        const QVariantMap look = lookParams();
        // A pan to another region of the same size never reuses the first region's stage 1.
        FlowProcDev p(&f.effect);
        p.procFullInput(f.full);
        // Order A, B, A: with equal sizes and parameters, only the identity of the region can tell
        // the cache that stage 1 is out of date. The third request also checks the way back.
        const ESTImage a1 = p.updateOutput(f.full, f.regionA, ESTImage(), look);
        const ESTImage b1 = p.updateOutput(f.full, f.regionB, ESTImage(), look);
        const ESTImage a2 = p.updateOutput(f.full, f.regionA, ESTImage(), look);
        // This processor has never seen region A, so b2 cannot contain anything of it.
        FlowProcDev q(&f.effect);
        q.procFullInput(f.full);
        const ESTImage b2 = q.updateOutput(f.full, f.regionB, ESTImage(), look);
        EXPECT_TRUE(samePixels(b1, b2));
        EXPECT_TRUE(samePixels(a1, a2));
        // Guards the two checks above: if the regions rendered alike, a wrongly reused stage 1
        // would go unnoticed.
        EXPECT_FALSE(samePixels(a1, b1));
        EXPECT_EQ(b1.offset(), QPoint(64, 48));

        // The line pass does not take the vignette centre of an earlier finishing pass.
        QVariantMap shifted = look;
        // The first request finishes with the centre at (1, -1), the second has the centre of the
        // look again. A centre left behind in shared program state would show in the second
        // picture.
        shifted["vignette.center.x"] = 1.0;
        shifted["vignette.center.y"] = -1.0;
        QVariantMap next = look;
        // sharpness is read in stage 1, so changing it makes the line pass run again; otherwise
        // its output would come from the cache and the check would prove nothing.
        next["sharpness"] = 0.9;
        FlowProcDev r(&f.effect);
        r.procFullInput(f.full);
        r.updateOutput(f.full, f.full, ESTImage(), shifted);
        const ESTImage afterShift = r.updateOutput(f.full, f.full, ESTImage(), next);
        FlowProcDev s(&f.effect);
        s.procFullInput(f.full);
        EXPECT_TRUE(samePixels(afterShift, s.updateOutput(f.full, f.full, ESTImage(), next)));

        // Stage 1 at its defaults: computed and cached requests give one picture.
        QVariantMap stage2Only = RoraVuv::defaultTable();
        // Only keys read after stage 1 are set here, so stage 1 has nothing but default values to
        // work with.
        stage2Only["radius1"] = 0.4;
        stage2Only["sharpness1"] = 0.5;
        stage2Only["postsharpness"] = 0.2;
        FlowProcDev t(&f.effect);
        t.procFullInput(f.full);
        const ESTImage computed = t.updateOutput(f.full, f.full, ESTImage(), stage2Only);
        QVariantMap other = stage2Only;
        other["postsharpness"] = 0.7;
        // The request in between changes postsharpness only, so the repeated one finds a cached
        // stage 1 where the first had to compute it.
        t.updateOutput(f.full, f.full, ESTImage(), other);
        EXPECT_TRUE(samePixels(computed, t.updateOutput(f.full, f.full, ESTImage(), stage2Only)));
    }));
}

// One key changed alone after a full request: the steps before the first one that reads it keep
// their outputs, and the picture is the one a fresh processor makes from scratch.
TEST(FlowProc, StageReuseMatchesAFreshRun)
{
    // Second starting point, with the stage 1 keys at their defaults. Rows with stage2Base start
    // from it instead of the look.
    QVariantMap stage2Only = RoraVuv::defaultTable();
    stage2Only["radius1"] = 0.4;
    stage2Only["sharpness1"] = 0.5;
    stage2Only["smudgesize"] = 0.3;
    struct Case
    {
        // Key changed between the two requests, and its new value; the other keys keep the values
        // of the base.
        const char *key;
        QVariant value;
        bool fromStageOne; // the first step reading the key belongs to stage 1: no pass is saved
        bool stage2Base = false;
    };
    // Besides ordinary changes the rows set keys to 0: smudgesize goes from 0.4 to 0.7 in one row
    // and to 0 in the next. The stage2Base rows cover changes made while the stage 1 keys are at
    // their defaults.
    const Case cases[] = {
        {"postbrightness", 0.3, false},   {"postcontrast", -0.4, false},  {"postsaturation", -0.5, false},
        {"vignette.strength", 0.6, false}, {"vignette.center.x", 0.5, false}, {"hsl.hue.red", 0.3, false},
        {"postsharpness", 0.0, false},    {"smudgesize", 0.7, false},      {"smudgesize", 0.0, false},
        {"brightness1", 0.2, false},      {"radius1", 0.0, false},         {"basesharpness1", 0.4, false},
        {"brightness", 0.3, true},        {"radius", 0.0, true},           {"vignetteSize", 0.4, true},
        {"basesharpness", 0.6, true},     {"sharpness", 0.9, true},        {"radius", 0.5, true, true},
        {"postbrightness", -0.3, false, true}, {"sharpness", 0.4, true, true}};
    Fixture f;
    ASSERT_TRUE(runOnEngine([&] {
        for (const Case &c : cases) {
            const QVariantMap before = c.stage2Base ? stage2Only : lookParams();
            QVariantMap after = before;
            after[c.key] = c.value;
            // New processors for each row, so no row can profit from steps kept by an earlier one.
            FlowProcDev p(&f.effect);
            p.procFullInput(f.full);
            p.updateOutput(f.full, f.full, ESTImage(), before);
            // The count belongs to the class, not to p, so it is read straight after the request
            // it describes and before another one runs.
            const int allPasses = FlowProcDev::lastPassCount();
            const ESTImage reused = p.updateOutput(f.full, f.full, ESTImage(), after);
            const int passesAfter = FlowProcDev::lastPassCount();
            FlowProcDev q(&f.effect);
            q.procFullInput(f.full);
            const ESTImage fresh = q.updateOutput(f.full, f.full, ESTImage(), after);
            // Equal pixels are required of all rows; a step wrongly kept would show as a
            // difference from q, which has nothing to reuse.
            EXPECT_TRUE(samePixels(reused, fresh)) << c.key << " " << c.value.toDouble();
            // Only rows whose key is first read after stage 1 must run fewer passes than the full
            // request. For the others the count is left unchecked.
            if (!c.fromStageOne) {
                EXPECT_LT(passesAfter, allPasses) << c.key;
            }
        }
    }, 120000));
}

// Each block has its own processor, destroyed at the closing brace, so the planes of one size do
// not carry over to the next.
TEST(FlowProc, WorkingPlanes)
{
    Fixture f;
    ASSERT_TRUE(runOnEngine([&] {
        const QVariantMap look = lookParams();
        // No full-resolution input was ever prepared: programs are made on demand.
        {
            FlowProcDev p(&f.effect);
            const ESTImage out = p.updateOutput(ESTImage(), f.regionB, ESTImage(), look);
            EXPECT_EQ(out.size(), QSize(64, 48));
        }
        // A preview region keeps its decimation and offset.
        {
            FlowProcDev p(&f.effect);
            p.procFullInput(f.full);
            // Decimation 4 and offset (12, 8) differ from the plain values 1 and (0, 0), so a
            // field lost on the way through would be seen.
            const ESTImage region(picture(40, 30), 4, QPoint(12, 8));
            const ESTImage out = p.updateOutput(f.full, region, ESTImage(), look);
            EXPECT_EQ(out.size(), QSize(40, 30));
            EXPECT_EQ(out.dec(), 4);
            EXPECT_EQ(out.offset(), QPoint(12, 8));
        }
        // Full size above 2048: half-resolution plane, full-size output.
        {
            // 2100 is just past the limit and halves to 1050 x 20; the small height keeps the
            // picture cheap to process.
            const ESTImage wide(picture(2100, 40), 1, QPoint());
            FlowProcDev p(&f.effect);
            p.procFullInput(wide);
            const ESTImage out = p.updateOutput(wide, wide, ESTImage(), look);
            EXPECT_EQ(out.size(), QSize(2100, 40));
            EXPECT_EQ(out.dec(), 1);
        }
        // A plane larger than the GL texture limit is halved until it fits, with a warning.
        {
            TImprocServer *server = TImprocServer::instance();
            const int maxTex = server->glMaxTextureSize(), maxRect = server->glMaxRectangleTextureSize();
            // With a limit of 50 the 128 x 96 plane needs two halvings: 64 x 48 is still too wide,
            // 32 x 24 fits.
            server->setGlLimits(50, maxRect);
            FlowProcDev p(&f.effect);
            p.procFullInput(f.full);
            ESTImage out;
            const QStringList log = logOf([&] { out = p.updateOutput(f.full, f.full, ESTImage(), look); });
            // The server is a process-wide instance, so the limits go back before the first check.
            // The ASSERT below may leave the lambda early and would otherwise leave 50 in place
            // for later tests.
            server->setGlLimits(maxTex, maxRect);
            EXPECT_TRUE(logHas(log, "reduced to"));
            ASSERT_EQ(out.size(), QSize(128, 96));
            cv::Scalar mean = cv::mean(out.fullY());
            EXPECT_GT(mean[0], 20.0); // a picture, not an empty target
        }
    }));
}

// The same shortcuts and rendering as above, but through the effect's own interface: requests
// carry a tag and results come back by signal.
TEST(FlowProc, RequestThroughTheEngine)
{
    Fixture f;
    ASSERT_TRUE(engineRunning());
    // Connected before the first request so that no signal is missed. Argument 0 is the tag,
    // argument 1 the image.
    QSignalSpy spy(&f.effect, &Zeleffect::proced);
    f.effect.setFullInput(f.full);
    f.effect.setInput(f.full);
    f.effect.setParams(lookParams());
    f.effect.proc("look");
    ASSERT_TRUE(waitUntil([&] { return spy.count() == 1; }, 30000));
    const ESTImage out = spy.at(0).at(1).value<ESTImage>();
    EXPECT_EQ(spy.at(0).at(0).toString(), "look");
    EXPECT_EQ(out.size(), QSize(128, 96));
    EXPECT_NE(out.uid(), f.full.uid());

    // Defaults return the input itself on this path too. The spy keeps the first signal, so the
    // second result stands at index 1.
    f.effect.setParams(f.effect.defaultParams());
    f.effect.proc("defaults");
    ASSERT_TRUE(waitUntil([&] { return spy.count() == 2; }, 30000));
    EXPECT_EQ(spy.at(1).at(1).value<ESTImage>().uid(), f.full.uid());
}

// A request that another of the same effect and tag supersedes while it runs: a preview stops
// between two passes and is never drawn, the newer one runs at once; a full-size apply and a
// thumbnail run to their end. A full apply queued behind a stopped preview still completes.
TEST(FlowProc, StalePreviewStopsAndIsNotDrawn)
{
    // stops tells whether a newer request with this tag ends the older one while it runs.
    struct Case
    {
        const char *tag;
        bool stops;
    };
    const Case cases[] = {{"==procPreviewTag==", true},
                          {"==fullPreviewTag==", false},
                          {"6b1f3c2e-0d4a-4f7e-9a51-2c8e0f6d7b90", false}};
    ASSERT_TRUE(engineRunning());
    // The older request must still be at work when the newer one arrives, hence a picture much
    // larger than the fixture's 128 x 96.
    const cv::Mat pic = picture(1200, 800);
    cv::Mat small;
    cv::resize(pic, small, cv::Size(600, 400), 0, 0, cv::INTER_AREA);
    const ESTImage full(pic, 1, QPoint());
    const ESTImage preview(small, 2, QPoint());
    const QString fullTag = QStringLiteral("==fullPreviewTag==");
    QVariantMap older = lookParams();
    QVariantMap newer = older;
    newer["brightness"] = 0.3;
    ESTImage freshOlder, freshNewer, freshFull;
    RoraVuv reference;
    // The expected pictures are made beforehand with another effect and a new processor per
    // render, so they share no steps with the requests under test.
    ASSERT_TRUE(runOnEngine([&] {
        auto render = [&](const ESTImage &in, const QVariantMap &params) {
            FlowProcDev p(&reference);
            p.procFullInput(full);
            return p.updateOutput(full, in, ESTImage(), params);
        };
        freshOlder = render(preview, older);
        freshNewer = render(preview, newer);
        freshFull = render(full, newer);
    }, 180000));
    for (const Case &c : cases) {
        RoraVuv effect;
        effect.setFullInput(full);
        effect.setInput(preview);
        QSignalSpy outputs(&effect, &ZelImage::outputChanged);
        QSignalSpy proced(&effect, &Zeleffect::proced);
        QSignalSpy started(&effect, &Zeleffect::updateStarted);
        effect.setParams(older);
        effect.proc(c.tag);
        // Waits until the older request has started. Were it replaced while still queued, the stop
        // between two passes would not be exercised.
        ASSERT_TRUE(waitUntil([&] { return started.count() == 1; }, 30000)) << c.tag;
        effect.setParams(newer);
        effect.proc(c.tag);
        if (c.stops) {
            // The apply has another tag, so it does not supersede the preview but queues behind
            // it, with the newer parameters.
            effect.setInput(full);
            effect.proc(fullTag);
        }
        // Two completions are due in either case: three requests of which one is stopped, or two
        // requests that both finish.
        ASSERT_TRUE(waitUntil([&] { return proced.count() == 2; }, 120000)) << c.tag;
        // Delivers signals still pending, so that a surplus completion would raise the counts
        // before they are checked for exactly two.
        QCoreApplication::processEvents();
        ASSERT_EQ(proced.count(), 2) << c.tag;
        ASSERT_EQ(outputs.count(), 2) << c.tag;
        // Older and newer previews have the same tag, so the tag alone cannot show which one
        // completed; the pixel comparisons below do.
        EXPECT_EQ(proced.at(0).at(0).toString(), QString(c.tag));
        EXPECT_EQ(proced.at(1).at(0).toString(), c.stops ? fullTag : QString(c.tag));
        // Drawn, as fresh processors render them: the older preview only when it was not stopped,
        // then the newer request (or the apply behind the stopped one).
        EXPECT_TRUE(samePixels(outputs.at(0).at(0).value<ESTImage>(), c.stops ? freshNewer : freshOlder)) << c.tag;
        EXPECT_TRUE(samePixels(outputs.at(1).at(0).value<ESTImage>(), c.stops ? freshFull : freshNewer)) << c.tag;
    }
}

// Previews keep their step outputs for the next preview; a full-size apply and a thumbnail keep
// nothing (their targets and planes go with the request), and render what a fresh processor
// renders: with both flows, without the second one, and with stage 1 at its defaults.
TEST(FlowProc, OnlyPreviewsKeepTheirStepsForReuse)
{
    ASSERT_TRUE(engineRunning());
    const cv::Mat pic = picture(640, 480);
    cv::Mat small;
    cv::resize(pic, small, cv::Size(320, 240), 0, 0, cv::INTER_AREA);
    const ESTImage full(pic, 1, QPoint());
    const ESTImage thumb(small(cv::Rect(0, 0, 96, 96)).clone(), 2, QPoint());
    const QString previewTag = QStringLiteral("==procPreviewTag=="), fullTag = QStringLiteral("==fullPreviewTag==");
    // Three parameter sets: the look, the look without its second flow, and a set that leaves the
    // stage 1 keys at their defaults.
    QVariantMap noFlow2 = lookParams(), stage2Only = RoraVuv::defaultTable();
    noFlow2["radius1"] = 0.0;
    stage2Only["radius1"] = 0.4;
    stage2Only["sharpness1"] = 0.5;
    stage2Only["smudgesize"] = 0.3;
    RoraVuv effect;
    ASSERT_TRUE(runOnEngine([&] {
        // One processor serves all sets and tags, so anything wrongly kept from an earlier request
        // could show up in a later result.
        FlowProcDev p(&effect);
        ESTImage out;
        // procImp hands its result over through this signal. Without a context object the lambda
        // runs directly in the emitting thread, so no event loop is needed to fill out.
        QObject::connect(&p, &TImProc::needSetOutput, [&](ESTImage o) { out = o; });
        for (const QVariantMap &params : {lookParams(), noFlow2, stage2Only}) {
            const ESTImage preview(small, 2, QPoint()); // a region not seen before
            QVariantMap later = params;
            later["postsharpness"] = 0.7;
            // The first preview fills the cache; the second differs in postsharpness only and must
            // find stage 1 there.
            p.procImp(previewTag, full, preview, ESTImage(), params);
            QStringList log = logOf([&] { p.procImp(previewTag, full, preview, ESTImage(), later); });
            EXPECT_TRUE(logHas(log, "Skip first stage, using cached"));
            EXPECT_FALSE(logHas(log, "Not Skip"));
            EXPECT_GT(p.heldBytes(), 0u);

            for (const ESTImage &in : {full, thumb}) {
                p.procImp(in.uid() == full.uid() ? fullTag : QStringLiteral("thumbnail"), full, in, ESTImage(), params);
                // The preview just before held some bytes, so zero means that the apply also lets
                // go of steps kept by earlier previews.
                EXPECT_EQ(p.heldBytes(), 0u);
                FlowProcDev fresh(&effect);
                fresh.procFullInput(full);
                EXPECT_TRUE(samePixels(out, fresh.updateOutput(full, in, ESTImage(), params)));
            }
            // The next previews start afresh and keep their steps again.
            p.procImp(previewTag, full, preview, ESTImage(), later);
            log = logOf([&] { p.procImp(previewTag, full, preview, ESTImage(), params); });
            EXPECT_TRUE(logHas(log, "Skip first stage, using cached"));
            EXPECT_FALSE(logHas(log, "Not Skip"));
        }
    }, 300000));
}

// Id requests are never stopped by newer ones: each completes once, with its result.
TEST(FlowProc, IdRequestsRunToTheirEnd)
{
    ASSERT_TRUE(engineRunning());
    const ESTImage full(picture(1200, 800), 1, QPoint());
    RoraVuv effect;
    effect.setFullInput(full);
    effect.setInput(full);
    QSignalSpy done(&effect, &Zeleffect::procedCmd);
    QSignalSpy started(&effect, &Zeleffect::updateStarted);
    effect.setParams(lookParams());
    // proc() without a tag returns an id, and procedCmd reports it back as its first argument.
    const int first = effect.proc();
    // The second request has to arrive while the first is running, as in the test of stale
    // previews; here both must complete, in the order they were made.
    ASSERT_TRUE(waitUntil([&] { return started.count() == 1; }, 30000));
    QVariantMap newer = lookParams();
    newer["brightness"] = 0.3;
    effect.setParams(newer);
    const int second = effect.proc();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 2; }, 120000));
    QCoreApplication::processEvents();
    ASSERT_EQ(done.count(), 2);
    EXPECT_EQ(done.at(0).at(0).toInt(), first);
    EXPECT_EQ(done.at(1).at(0).toInt(), second);
    EXPECT_TRUE(done.at(0).at(2).toBool());
    EXPECT_TRUE(done.at(1).at(2).toBool());
}

// flow2 against the passes run one by one: sixteen directions of each flow from cleared
// accumulators, then the mix; inverse 0 starts from black, any other value from white.
TEST(FlowProc, FlowPassesMatchTheirSteps)
{
    Fixture f;
    ASSERT_TRUE(runOnEngine([&] {
        FlowProcDev p(&f.effect);
        p.procFullInput(f.full);
        p.updateOutput(f.full, f.full, ESTImage(), lookParams()); // targets of the working size
        const QSize size(128, 96);
        // Type 1 is an 8-bit RGBA target, so each pass rounds to whole levels and the reference
        // has to use the same type.
        ESFbo in(128, 96, 1), out(128, 96, 1);
        in.upload(picture(128, 96));
        struct Case
        {
            float radius, diffusion, scarify, inverse, U;
        };
        // The cases cover inverse 0, a value between and 1, diffusion of both signs, and scarify
        // 0, for which only the two-sided flow counts.
        for (const Case &c : {Case{0.3f, 0.2f, 0.6f, 0.0f, 0.5f}, Case{0.2f, -0.4f, 1.0f, 0.5f, 0.4f},
                              Case{0.25f, 0.1f, 0.0f, 1.0f, 0.5f}}) {
            for (bool combined : {true, false}) {
                // The switch applies to the whole class. Both ways of running the flows must match
                // one reference, and the switch is put back at once so that later tests see the
                // combined mode.
                FlowProcDev::setCombinedFlows(combined);
                p.flow2(&in, &out, c.radius, c.diffusion, c.scarify, c.inverse, c.U, 1);
                FlowProcDev::setCombinedFlows(true);
                cv::Mat got;
                out.download(got);

                const float sigma = FlowRules::flowSigma(c.radius, c.U);
                const float clear = c.inverse != 0 ? 1.0f : 0.0f;
                // Never filled: it takes up input 1 so that the accumulator lands on input 2.
                ESFbo weights(1023, 1, 2);
                // Each pass reads acc and writes next, because a texture cannot be read while it
                // is being drawn into. The swap then makes the newest result acc, so acc is the
                // one to return after sixteen passes.
                auto run16 = [&](auto &prog, auto setDir) {
                    ESFbo acc(128, 96, 1), next(128, 96, 1);
                    // glClear acts on the bound framebuffer, so acc has to be bound first.
                    acc.bind();
                    TImprocServer::glFunctions()->glClearColor(clear, clear, clear, 1);
                    TImprocServer::glFunctions()->glClear(GL_COLOR_BUFFER_BIT);
                    for (int k = 0; k < 16; ++k) {
                        setDir(prog, float(k));
                        prog.proc(QList<ESFbo>{in, weights, acc}, next);
                        std::swap(acc, next);
                    }
                    return acc;
                };
                GLFastFlow both;
                both.size = size, both.length = sigma, both.inverse = c.inverse;
                // length, bend and direction are here what the one-sided programs call radius,
                // diffusion and currdirection.
                const ESFbo twoSided = run16(both, [&](GLFastFlow &q, float k) { q.bend = c.diffusion, q.direction = k; });
                cv::Mat want;
                if (c.scarify > 0) {
                    GLFastFlowA back;
                    GLFastFlowB fwd;
                    auto side = [&](auto &q, float k) {
                        q.size = size, q.radius = sigma, q.inverse = c.inverse, q.diffusion = c.diffusion;
                        q.currdirection = k;
                    };
                    const ESFbo b = run16(back, side), fw = run16(fwd, side);
                    GLScarify mix;
                    mix.scarify = c.scarify;
                    ESFbo mixed(128, 96, 1);
                    // Order matters: the two-sided flow comes first, and the mean of the other two
                    // is blended into it by scarify.
                    mix.proc(QList<ESFbo>{twoSided, b, fw}, mixed);
                    mixed.download(want);
                } else {
                    twoSided.download(want);
                }
                // One 8-bit level of tolerance, since the two paths may round differently.
                EXPECT_LE(cv::norm(got, want, cv::NORM_INF), 1.0) << "scarify " << c.scarify << " inverse " << c.inverse
                                                                  << " combined " << combined;
                // A black output must not count as a result.
                EXPECT_GT(cv::norm(got, cv::NORM_INF), 0.0);
            }
        }
    }));
}
