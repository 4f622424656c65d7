// Effects through the running engine: Calmix on the half-resolution base, Blend with its
// shortcuts, one processor per effect.
#include "Blend.h"
#include "Calmix.h"
#include "CalmixProc.h"
#include "EngineTask.h"
#include "GuidedUp2X.h"
#include "SignalLog.h"
#include "TImProcHalfIn.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

ESTImage photo(int w, int h, int dec, QPoint offset)
{
    cv::Mat rgba(h, w, CV_8UC4);
    // The seed comes from the size alone, so two photos of one size hold the same pixels and
    // differ only in decimation, offset and uid.
    cv::RNG(w + h).fill(rgba, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(rgba, rgba, cv::Size(5, 5), 1.2);
    return ESTImage(rgba, dec, offset);
}

// Runs one pass and returns the image carried by the first proced signal, or an empty one after 60
// seconds without it. The spy is attached before proc(), so a quick answer is not missed.
ESTImage procAndWait(Zeleffect &e, const QString &tag = "t")
{
    EXPECT_TRUE(engineRunning());
    QSignalSpy proced(&e, &Zeleffect::proced);
    e.proc(tag);
    EXPECT_TRUE(proced.wait(60000));
    return proced.isEmpty() ? ESTImage() : proced.first().at(1).value<ESTImage>();
}

class EmptyHalfProc : public TImProcHalfIn
{
public:
    explicit EmptyHalfProc(QObject *e) : TImProcHalfIn(e) {}
    cv::Mat outputHRGBA(const cv::Mat &, int, const QVariantMap &) override { return cv::Mat(); }
};

class EmptyHalfEffect : public Zeleffect
{
public:
    // Called while this class is still whole: once the base destructor runs, the createProc()
    // override no longer applies.
    ~EmptyHalfEffect() override { retire(); }
    TImProc *createProc() override { return new EmptyHalfProc(this); }
};

} // namespace

TEST(Calmix, KeepsColourAndRebuildsLumaForAnyStrength)
{
    const ESTImage in = photo(64, 48, 2, QPoint(8, 6));
    Calmix e;
    EXPECT_EQ(e.module(), "Calmix");
    EXPECT_EQ(int(e.params().value("strength").type()), int(QMetaType::Int));
    e.setInput(in);
    const ESTImage first = procAndWait(e);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.halfRGBA().data, in.halfRGBA().data); // shared, not copied
    EXPECT_EQ(first.dec(), 2);
    EXPECT_EQ(first.offset(), QPoint(8, 6));
    cv::Mat diff;
    cv::absdiff(first.fullY(), in.fullY(), diff);
    EXPECT_LT(cv::mean(diff)[0], 3.0);

    // Neither another strength nor a missing key may change a single luma pixel.
    for (const QVariant &strength : {QVariant(0.5), QVariant()}) {
        QVariantMap p = e.params();
        if (strength.isValid())
            p["strength"] = strength;
        else
            p.remove("strength");
        e.setParams(p);
        const ESTImage out = procAndWait(e);
        EXPECT_EQ(cv::norm(out.fullY(), first.fullY(), cv::NORM_INF), 0);
        EXPECT_EQ(out.halfRGBA().data, in.halfRGBA().data);
    }
}

TEST(TImProcHalfIn, GuideFollowsTheInputAndItsDecimation)
{
    const ESTImage in = photo(32, 24, 2, QPoint());
    Calmix effect;
    CalmixProc proc(&effect);
    ASSERT_TRUE(runOnEngine([&] {
        EXPECT_EQ(proc.upMode(), 1);
        EXPECT_EQ(proc.guideUid(), -1);
        proc.updateOutput({}, in, {}, {});
        const GuidedUp2X *guide = proc.guide();
        ASSERT_NE(guide, nullptr);
        // eps falls as decimation grows: 0.00001 / 2 = 0.000005 here, and 0.00001 / 4 = 0.0000025
        // for the second photo.
        EXPECT_FLOAT_EQ(guide->eps(), 0.000005f);
        EXPECT_EQ(guide->radius(), 1);
        EXPECT_EQ(proc.guideUid(), in.uid());
        proc.updateOutput({}, in, {}, {{"strength", 3}});
        // The same input keeps its guide object even though strength has changed.
        EXPECT_EQ(proc.guide(), guide);
        const ESTImage other = photo(32, 24, 4, QPoint());
        proc.updateOutput({}, other, {}, {});
        EXPECT_EQ(proc.guideUid(), other.uid());
        EXPECT_FLOAT_EQ(proc.guide()->eps(), 0.0000025f);
    }));
}

TEST(TImProcHalfIn, EmptyHalfResultEndsWithTheTagOnly)
{
    EmptyHalfEffect e;
    e.setInput(photo(16, 16, 1, QPoint()));
    SignalLog log;
    log.watch(&e, &Zeleffect::updateStarted, "start");
    log.watch(&e, &Zeleffect::outputChanged, "output");
    log.watch(&e, &Zeleffect::proced, "proced");
    procAndWait(e);
    // proced must arrive even without an image, or a caller waiting for it would sit until its
    // timeout.
    EXPECT_EQ(log.events.join(' '), "start proced");
    EXPECT_TRUE(e.output().isEmpty());
}

TEST(Blend, ThroughTheEngine)
{
    // Both photos hold the same pixels, so the checks below use uids to tell which image came
    // back.
    const ESTImage top = photo(40, 30, 1, QPoint()), base = photo(40, 30, 1, QPoint(1, 1));
    Blend blend;
    blend.setInput(top);
    blend.setInput1(base);
    EXPECT_EQ(procAndWait(blend).uid(), top.uid()); // Normal at 1.0 costs nothing
    blend.setValue("blendMode", "Multiply");
    const ESTImage mixed = procAndWait(blend);
    EXPECT_NE(mixed.uid(), top.uid());
    EXPECT_EQ(mixed.size(), top.size());
    blend.setValue("blendMode", "Normal");
    // An opacity this close to zero hands back the base image itself.
    blend.setValue("opacity", 0.005f);
    EXPECT_EQ(procAndWait(blend).uid(), base.uid());
}

TEST(Effects, TwoEffectsTwoProcessorsAndDestroyRemovesOnlyItsOwn)
{
    auto count = [] {
        int n = -1;
        EXPECT_TRUE(runOnEngine([&] { n = TImprocServer::instance()->improcCount(); }));
        return n;
    };
    // Other live effects may already hold processors, so the checks are relative to this number.
    const int before = count();
    Calmix a;
    a.setInput(photo(16, 16, 1, QPoint()));
    procAndWait(a);
    {
        Calmix b;
        b.setInput(a.input());
        procAndWait(b);
        EXPECT_EQ(count(), before + 2);
    }
    // b has left its scope, so its processor must already be gone, while a's still serves the run
    // below.
    EXPECT_EQ(count(), before + 1);
    EXPECT_FALSE(procAndWait(a).isEmpty());
}
