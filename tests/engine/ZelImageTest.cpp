/*
 * Pins which signals an image holder emits, and in what order, when its output is replaced or
 * cleaned, then does the same for the variant with undo and redo. A logger turns each signal into
 * a short name, so a whole sequence is compared as one string list. Images are told apart by uid
 * and not by their pixels, which are equal in every test here. The history tests set an output,
 * push it, then step back and forth while checking the index, the slots and the two flags.
 */
#include "SignalLog.h"
#include "ZelImage.h"
#include "ZelImageWithHistory.h"

#include <gtest/gtest.h>

namespace {

// Each call makes an image with a uid of its own, even for equal arguments.
ESTImage image(int w, int h, int dec = 1, QPoint offset = QPoint())
{
    return ESTImage(cv::Mat(h, w, CV_8UC4, cv::Scalar(10, 20, 30, 255)), dec, offset);
}


void watchImage(SignalLog &log, ZelImage *z)
{
    log.watch(z, &ZelImage::outputChanged, "output");
    log.watch(z, &ZelImage::sizeChanged, "size");
    log.watch(z, &ZelImage::decChanged, "dec");
    log.watch(z, &ZelImage::offsetChanged, "offset");
    log.watch(z, &ZelImage::cleaned, "cleaned");
}

void watchHistory(SignalLog &log, ZelImageWithHistory *h)
{
    watchImage(log, h);
    log.watch(h, &ZelImageWithHistory::canBackwardChanged, "canBackward");
    log.watch(h, &ZelImageWithHistory::canForwardChanged, "canForward");
}

} // namespace

TEST(ZelImage, SetOutputSignals)
{
    ZelImage z;
    SignalLog log;
    watchImage(log, &z);

    ESTImage a = image(100, 80);
    z.setOutput(a);
    // dec and offset are silent because the new image has the same values as an empty holder, 1
    // and (0, 0).
    EXPECT_EQ(log.events, QStringList({"output", "size"}));

    log.events.clear();
    z.setOutput(ESTImage(a)); // same uid, other handle
    EXPECT_TRUE(log.events.isEmpty());

    // Size, dec and offset are as before but the uid is new, so output is the only signal.
    z.setOutput(image(100, 80));
    EXPECT_EQ(log.events, QStringList({"output"}));

    log.events.clear();
    z.setOutput(image(50, 40, 2));
    EXPECT_EQ(log.events, QStringList({"output", "size", "dec"}));
    EXPECT_EQ(z.dec(), 2);

    log.events.clear();
    z.setOutput(image(50, 40, 2, QPoint(3, 4)));
    EXPECT_EQ(log.events, QStringList({"output", "offset"}));
    EXPECT_EQ(z.offset(), QPoint(3, 4));
}

TEST(ZelImage, CleanOfEmptyEmitsOnlyCleaned)
{
    ZelImage z;
    SignalLog log;
    watchImage(log, &z);
    z.clean();
    EXPECT_EQ(log.events, QStringList({"cleaned"}));
    // Setting an empty image over an empty one is silent, while clean above reports cleaned even
    // with nothing to remove.
    z.setOutput(ESTImage());
    EXPECT_EQ(log.events, QStringList({"cleaned"}));
}

TEST(ZelImageWithHistory, EightPushesKeepTheLastSeven)
{
    ZelImageWithHistory h;
    std::vector<ESTImage> images;
    for (int i = 0; i < 8; ++i) {
        images.push_back(image(4, 4));
        h.setOutput(images.back());
        h.push();
    }
    // There are seven slots, so the eighth push drops the oldest image and the index stays at 6.
    // Slot 0 then holds images[1].
    EXPECT_EQ(h.cur(), 6);
    EXPECT_EQ(h.top(), 6);
    EXPECT_FALSE(h.canForward());
    EXPECT_TRUE(h.canBackward());
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(h.slot(i).uid(), images[size_t(i + 1)].uid());
}

TEST(ZelImageWithHistory, UndoRedo)
{
    ZelImageWithHistory h;
    SignalLog log;
    watchHistory(log, &h);
    ESTImage older = image(4, 4), newer = image(4, 4);
    h.setOutput(older);
    h.push();
    // This image is not pushed. backward has to keep it all the same, or forward could not bring
    // it back.
    h.setOutput(newer);
    log.events.clear();

    h.backward();
    EXPECT_EQ(h.output().uid(), older.uid());
    EXPECT_FALSE(h.canBackward());
    EXPECT_TRUE(h.canForward());
    // The output changes before the flags are reported, so a listener to either flag already sees
    // the older image.
    EXPECT_EQ(log.events, QStringList({"output", "canBackward", "canForward"}));

    log.events.clear();
    h.backward(); // nothing to undo
    EXPECT_TRUE(log.events.isEmpty());

    h.forward();
    EXPECT_EQ(h.output().uid(), newer.uid());
    EXPECT_TRUE(h.canBackward());
    EXPECT_FALSE(h.canForward());

    log.events.clear();
    h.forward(); // nothing to redo
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(ZelImageWithHistory, PushAfterUndoDropsRedo)
{
    ZelImageWithHistory h;
    for (int i = 0; i < 3; ++i) {
        h.setOutput(image(4, 4));
        h.push();
    }
    h.backward();
    h.backward();
    EXPECT_TRUE(h.canForward());
    // Pushing at the earlier position cuts off what came after it: top falls back to cur.
    h.push();
    EXPECT_FALSE(h.canForward());
    EXPECT_EQ(h.top(), h.cur());
    // The slots above top must be emptied too, since a stale entry would keep its image alive. An
    // empty slot reports uid 0.
    for (int i = h.top() + 1; i < ZelImageWithHistory::Slots; ++i)
        EXPECT_EQ(h.slot(i).uid(), 0);
}

TEST(ZelImageWithHistory, CleanSignalOrder)
{
    ZelImageWithHistory h;
    h.setOutput(image(4, 4));
    h.push();
    h.setOutput(image(4, 4));
    h.push();
    h.backward(); // can undo and redo
    // Size, dec and offset all differ from those of an empty image, so clean has to signal each of
    // them.
    h.setOutput(image(8, 8, 2, QPoint(1, 1)));
    // The log is attached only now, so it holds the signals of clean and nothing from the setup.
    SignalLog log;
    watchHistory(log, &h);
    h.clean();
    // The history flags drop first, then the image signals follow in the order of setOutput, and
    // cleaned comes last.
    EXPECT_EQ(log.events,
              QStringList({"canBackward", "canForward", "output", "size", "dec", "offset", "cleaned"}));
    // An index of -1 stands for an empty history.
    EXPECT_EQ(h.top(), -1);
    EXPECT_EQ(h.cur(), -1);
    EXPECT_TRUE(h.output().isEmpty());
}
