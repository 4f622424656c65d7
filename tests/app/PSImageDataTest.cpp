/*
 * Checks the way an image takes between a host's three sample planes and the 8-bit RGBA working
 * image, first as bare conversion, then through the bridge, then as whole plug-in runs over shared
 * memory. Plane samples are 16 bits wide and range from 0 to 32767; an 8-bit host value v travels
 * as v * 128. The run tests create the segments as the host would, then either start a separate
 * program on them or open them in this process. The outcome is read back from the same parameter
 * block as status, error text, strings and samples, so the creator's mappings must stay alive
 * until the checks are done.
 */
#include "PSImageData.h"
#include "PluginModeExchange.h"
#include "ColorManager.h"

#include <QFile>
#include <lcms2.h>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <fstream>
#include <fcntl.h>
#include <sys/mman.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; runProgram copies the list for its child.
extern char **environ;

namespace {

// Three colour planes in ordinary memory. rowBytes counts bytes while data holds 16-bit samples,
// so the step from row to row is rowBytes / 2 elements, which may exceed the width.
struct Planes
{
    int width, height, rowBytes;
    std::vector<uint16_t> data[3];
    Planes(int w, int h) : width(w), height(h), rowBytes(IpcParamBlock::rowBytesFor(w))
    {
        // 0xFFFF lies above the largest plane sample, 32767, so samples and padding that nobody
        // wrote can be recognised.
        for (auto &d : data)
            d.assign(static_cast<size_t>(rowBytes / 2) * h, 0xFFFF);
    }
    // No range check: p must be 0 to 2, and x may run past the width into the padding but not past
    // rowBytes / 2.
    uint16_t &at(int p, int y, int x) { return data[p][static_cast<size_t>(y) * (rowBytes / 2) + x]; }
    uint8_t *ptr(int p) { return reinterpret_cast<uint8_t *>(data[p].data()); }
};

TEST(PlaneConversion, EightBitHostRoundTripIsExact)
{
    const std::vector<int> values = {0, 1, 2, 127, 128, 200, 254, 255};
    Planes planes(static_cast<int>(values.size()), 2);
    // Each plane starts one value further on, so swapped channels show: pixel 0 holds 0, 1 and 2,
    // stored as 0, 128 and 256.
    for (int y = 0; y < 2; ++y)
        for (size_t x = 0; x < values.size(); ++x)
            for (int p = 0; p < 3; ++p)
                planes.at(p, y, static_cast<int>(x)) = static_cast<uint16_t>(values[(x + p) % values.size()] * 128);
    const Planes before = planes;
    cv::Mat rgba;
    ASSERT_TRUE(planesToRgba8(planes.width, 2, planes.ptr(0), planes.ptr(1), planes.ptr(2), planes.rowBytes, 1,
                              nullptr, 0, rgba));
    for (size_t x = 0; x < values.size(); ++x) {
        // Reading the second row also tests the step between rows. Channel 1 must come from plane
        // 1, and alpha, which has no plane, must be opaque.
        EXPECT_EQ(rgba.at<cv::Vec4b>(1, static_cast<int>(x))[1], values[(x + 1) % values.size()]);
        EXPECT_EQ(rgba.at<cv::Vec4b>(1, static_cast<int>(x))[3], 255);
    }
    ASSERT_TRUE(rgba8ToPlanes(planes.width, 2, planes.ptr(0), planes.ptr(1), planes.ptr(2), planes.rowBytes, 1,
                              nullptr, 0, rgba));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(planes.data[p], before.data[p]) << "plane " << p; // padding bytes untouched too
}

TEST(PlaneConversion, SixteenBitScalings)
{
    // plane sample -> working 8-bit, and working 8-bit -> plane sample
    struct Case { uint16_t plane; int working; uint16_t back; };
    // The last case shows the rounding: 16384 * 255 / 32767 is 127.504 and becomes 128, and 128 *
    // 32767 / 255 is 16447.75 and becomes 16448. A 16-bit sample therefore need not return
    // exactly, unlike an 8-bit one.
    const Case cases[] = {
        {32767, 255, 32767}, // host white (32768 travels as 32767)
        {0, 0, 0},
        {0x8000 | 32767, 255, 32767}, // the top bit is masked off
        {16384, 128, 16448},
    };
    for (const Case &c : cases) {
        Planes planes(1, 1);
        for (int p = 0; p < 3; ++p)
            planes.at(p, 0, 0) = c.plane;
        cv::Mat rgba;
        ASSERT_TRUE(planesToRgba8(1, 1, planes.ptr(0), planes.ptr(1), planes.ptr(2), planes.rowBytes, 2, nullptr, 0,
                                  rgba));
        EXPECT_EQ(rgba.at<cv::Vec4b>(0, 0)[0], c.working) << c.plane;
        ASSERT_TRUE(rgba8ToPlanes(1, 1, planes.ptr(0), planes.ptr(1), planes.ptr(2), planes.rowBytes, 2, nullptr, 0,
                                  rgba));
        EXPECT_EQ(planes.at(2, 0, 0), c.back) << c.plane;
    }
}

TEST(PlaneConversion, HostProfileIsConvertedToAndFromTheWorkingProfile)
{
    ColorManager::instance();
    QFile f(":/iccprofiles/Adobe98.icc");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray icc = f.readAll();
    const auto *bytes = reinterpret_cast<const uint8_t *>(icc.constData());

    // independent reference: Little CMS from the host profile to sRGB
    cmsHPROFILE host = cmsOpenProfileFromMem(icc.constData(), static_cast<cmsUInt32Number>(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM toSrgb = cmsCreateTransform(host, TYPE_RGB_16, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    // A dark colour, white, a strong colour and black; the two ends show whether the conversion
    // keeps the full range.
    const uint16_t samples[][3] = {{16000, 8000, 2000}, {32767, 32767, 32767}, {1000, 20000, 30000}, {0, 0, 0}};
    Planes planes(4, 1);
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c)
            planes.at(c, 0, x) = samples[x][c];
    cv::Mat rgba;
    ASSERT_TRUE(planesToRgba8(4, 1, planes.ptr(0), planes.ptr(1), planes.ptr(2), planes.rowBytes, 2, bytes,
                              icc.size(), rgba));
    for (int x = 0; x < 4; ++x) {
        // Little CMS takes 16-bit input over 0 to 65535, so plane samples are doubled: 32767
        // becomes 65534, one below full white.
        const uint16_t in16[3] = {uint16_t(samples[x][0] * 2), uint16_t(samples[x][1] * 2), uint16_t(samples[x][2] * 2)};
        uint8_t ref[3];
        cmsDoTransform(toSrgb, in16, ref, 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgba.at<cv::Vec4b>(0, x)[c], ref[c], 1) << x << "," << c;
        EXPECT_EQ(rgba.at<cv::Vec4b>(0, x)[3], 255);
    }
    // and back into the host's space: an in-gamut colour returns close to where it was
    ASSERT_TRUE(rgba8ToPlanes(4, 1, planes.ptr(0), planes.ptr(1), planes.ptr(2), planes.rowBytes, 2, bytes,
                              icc.size(), rgba));
    // One 8-bit step is about 128 in plane units, so 300 allows a little over two steps for
    // rounding in both directions. Black has to come back exactly.
    EXPECT_NEAR(planes.at(0, 0, 0), 16000, 300);
    EXPECT_NEAR(planes.at(1, 0, 0), 8000, 300);
    EXPECT_EQ(planes.at(2, 0, 3), 0);
    cmsDeleteTransform(toSrgb);
    cmsCloseProfile(host);
    cmsCloseProfile(srgb);

    // bytes that are no profile: a failure, not an unconverted image
    const uint8_t junk[200] = {1, 2, 3};
    EXPECT_FALSE(planesToRgba8(4, 1, planes.ptr(0), planes.ptr(1), planes.ptr(2), planes.rowBytes, 2, junk, 200, rgba));
}

TEST(PlaneConversion, RefusesInconsistentSizes)
{
    Planes planes(4, 4);
    cv::Mat rgba;
    // Each call breaks one rule: 3 is no known sample size, and a row of 6 bytes cannot hold four
    // samples, which need 8.
    EXPECT_FALSE(planesToRgba8(4, 4, planes.ptr(0), planes.ptr(1), planes.ptr(2), planes.rowBytes, 3, nullptr, 0, rgba));
    EXPECT_FALSE(planesToRgba8(4, 4, planes.ptr(0), planes.ptr(1), planes.ptr(2), 6, 2, nullptr, 0, rgba));
    // odd rows would misalign the 16-bit samples of every other row
    EXPECT_FALSE(planesToRgba8(4, 4, planes.ptr(0), planes.ptr(1), planes.ptr(2), 9, 2, nullptr, 0, rgba));
    EXPECT_FALSE(planesToRgba8(4, 4, planes.ptr(0), planes.ptr(1), planes.ptr(2), 9, 1, nullptr, 0, rgba));
    // One column short of the planes. The check after the call shows that the refusal comes before
    // anything is written.
    cv::Mat wrong(4, 3, CV_8UC4, cv::Scalar::all(0));
    EXPECT_FALSE(rgba8ToPlanes(4, 4, planes.ptr(0), planes.ptr(1), planes.ptr(2), planes.rowBytes, 2, nullptr, 0, wrong));
    EXPECT_EQ(planes.at(0, 0, 0), 0xFFFF);
}

// Planes in real segments, moved through the segment files, give what the mappings give: the
// image, the samples written back, zeros after the samples; a refused file falls back on the
// mapping, and with neither the conversion fails.
TEST(PlaneConversion, ThroughTheSegmentFilesAsThroughTheMappings)
{
    const int w = 301, h = 257;
    const int rowBytes = IpcParamBlock::rowBytesFor(w);
    const uint64_t bytes = IpcParamBlock::planeBytesFor(rowBytes, h);
    for (int bps : {2, 1}) {
        SCOPED_TRACE(bps);
        // The process id and plane number in the names keep test processes that run side by side
        // from sharing segments.
        std::unique_ptr<ByteSegment> seg[3];
        Planes mem(w, h);
        // A fixed seed for each sample size, 101 or 100, makes a failure repeatable.
        uint32_t rnd = 99u + unsigned(bps);
        for (int p = 0; p < 3; ++p) {
            seg[p].reset(new ByteSegment(("kvTestPlaneIo" + std::to_string(getpid()) + "_" + std::to_string(p)).c_str(),
                                         bytes));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Unsigned arithmetic wraps by definition, so the overflow is harmless. The
                    // low bits of such a generator repeat quickly, which is why the values are
                    // taken from bit 9 upwards.
                    rnd = rnd * 1664525u + 1013904223u;
                    // Two-byte samples use the whole range up to 32767. One-byte samples are
                    // multiples of 128, at most 255 * 128 = 32640.
                    mem.at(p, y, x) = uint16_t(bps == 2 ? (rnd >> 9) % 32768 : ((rnd >> 9) % 256) * 128);
                }
            // Only the samples are copied, row by row, so the 0xFFFF padding of the memory planes
            // does not get into the segments.
            for (int y = 0; y < h; ++y)
                std::memcpy(seg[p]->data() + size_t(y) * rowBytes, &mem.at(p, y, 0), size_t(w) * 2);
        }
        // Each PlaneIo pairs a mapping with the descriptor of its segment file; the calls with
        // plain pointers serve as the reference.
        const PlaneIo io[3] = {PlaneIo(seg[0]->data(), seg[0]->fd()), PlaneIo(seg[1]->data(), seg[1]->fd()),
                               PlaneIo(seg[2]->data(), seg[2]->fd())};
        cv::Mat viaMap, viaFile;
        ASSERT_TRUE(planesToRgba8(w, h, mem.ptr(0), mem.ptr(1), mem.ptr(2), rowBytes, bps, nullptr, 0, viaMap));
        ASSERT_TRUE(planesToRgba8(w, h, io[0], io[1], io[2], rowBytes, bps, nullptr, 0, viaFile));
        // The infinity norm is the largest single difference, so 0 means that every channel of
        // every pixel agrees.
        EXPECT_EQ(cv::norm(viaMap, viaFile, cv::NORM_INF), 0);

        cv::Mat result(h, w, CV_8UC4);
        // The upper bound is exclusive: bytes from 0 to 255, alpha included.
        cv::randu(result, 0, 256);
        ASSERT_TRUE(rgba8ToPlanes(w, h, mem.ptr(0), mem.ptr(1), mem.ptr(2), rowBytes, bps, nullptr, 0, result));
        ASSERT_TRUE(rgba8ToPlanes(w, h, io[0], io[1], io[2], rowBytes, bps, nullptr, 0, result));
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < h; ++y) {
                const uint16_t *row = reinterpret_cast<const uint16_t *>(seg[p]->data() + size_t(y) * rowBytes);
                ASSERT_EQ(std::memcmp(row, &mem.at(p, y, 0), size_t(w) * 2), 0) << p << "," << y;
                for (int x = w; x < rowBytes / 2; ++x)
                    ASSERT_EQ(row[x], 0) << p << "," << y << "," << x;
            }

        // a file that refuses the copy is a failure, with or without a mapping: the mapping may
        // reach no further than the file, and is not read instead
        const PlaneIo refused(seg[0]->data(), 1 << 20);
        cv::Mat viaRefused;
        EXPECT_FALSE(planesToRgba8(w, h, refused, io[1], io[2], rowBytes, bps, nullptr, 0, viaRefused));
        EXPECT_FALSE(rgba8ToPlanes(w, h, refused, io[1], io[2], rowBytes, bps, nullptr, 0, result));
        EXPECT_FALSE(planesToRgba8(w, h, PlaneIo(nullptr, 1 << 20), io[1], io[2], rowBytes, bps, nullptr, 0, viaRefused));
        EXPECT_FALSE(rgba8ToPlanes(w, h, io[0], PlaneIo(nullptr, 1 << 20), io[2], rowBytes, bps, nullptr, 0, result));
    }
}

// A 6 x 4 host image with one byte per sample, in ordinary memory and with no strings. Each test
// builds its own bridge on it, and the bridge must not outlive these members.
struct BridgeFixture : ::testing::Test
{
    IpcParamBlock block{};
    ParamStrings copy{};
    Planes planes{6, 4};
    void SetUp() override
    {
        block.width = 6;
        block.height = 4;
        block.rowBytes = planes.rowBytes;
        block.bytesPerSample = 1;
        copy.reset();
    }
};

TEST_F(BridgeFixture, SavePSImageWritesOnlyAResultOfTheHostsSize)
{
    PSImageData bridge(&block, planes.ptr(0), planes.ptr(1), planes.ptr(2), nullptr, &copy);
    // Attached before the first save, because refused saves are expected to signal as well: three
    // calls give three signals, each carrying its result.
    QSignalSpy spy(&bridge, &PSImageData::psImageSaved);
    EXPECT_FALSE(bridge.savePSImage(ESTImage()));
    // Seven columns where the host has six.
    cv::Mat wrong(4, 7, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    EXPECT_FALSE(bridge.savePSImage(ESTImage(wrong, 1, QPoint(0, 0))));
    EXPECT_EQ(planes.at(0, 0, 0), 0xFFFF);
    cv::Mat flat(4, 6, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    EXPECT_TRUE(bridge.savePSImage(ESTImage(flat, 1, QPoint(0, 0))));
    ASSERT_EQ(spy.count(), 3);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    EXPECT_TRUE(spy.at(2).at(0).toBool());
    // The last pixel of the last plane proves that the whole area was written: 30 * 128 = 3840,
    // give or take one 8-bit step.
    EXPECT_NEAR(planes.at(2, 3, 5), 30 * 128, 128);
    EXPECT_EQ(bridge.getPSImage().size(), QSize(6, 4));
}

TEST_F(BridgeFixture, ParameterStringsAreClampedAndTerminated)
{
    PSImageData bridge(&block, planes.ptr(0), planes.ptr(1), planes.ptr(2), nullptr, &copy);
    EXPECT_TRUE(bridge.getParamsFromPS().isEmpty());

    QStringList many;
    // Twenty more strings than the block has slots for. Both places take the number, so the first
    // reads {"k0":{"i":0}}.
    for (int i = 0; i < 120; ++i)
        many << QString("{\"k%1\":{\"i\":%1}}").arg(i);
    // Too long for a slot: 99 characters come back, since the terminator needs room too.
    many[3] = QString(150, QChar('x'));
    bridge.saveParamsToPS(many);
    EXPECT_EQ(copy.count, 100);
    const QStringList back = bridge.getParamsFromPS();
    ASSERT_EQ(back.size(), 100);
    EXPECT_EQ(back[0], many[0]);
    EXPECT_EQ(back[3], QString(99, QChar('x')));

    std::memset(copy.texts[0], 'y', sizeof copy.texts[0]); // unterminated slot from a peer
    // A count from the other side is not believed: reading stops at 100 slots, and at 99
    // characters in the slot without a terminator.
    copy.count = 1000;
    const QStringList peer = bridge.getParamsFromPS();
    EXPECT_EQ(peer.size(), 100);
    EXPECT_EQ(peer[0].size(), 99);
}

// ---- the program's side against segments created here, in separate processes ----

struct CreatedSegments
{
    // Must stay the first member, since the segments are created from these names. Each object
    // takes a new run's names, so one case does not meet the segments of another.
    const IpcRunNames names = IpcRunNames::newRun();
    std::unique_ptr<ShMemSegment<IpcParamBlock>> params;
    std::unique_ptr<ByteSegment> icc;
    std::unique_ptr<ByteSegment> planes[3];
    IpcParamBlock *block() { return params->data(); }

    // Plays the host's part and fills in all that the program reads. With withPlanes false the
    // plane pointers stay null, so such a test must not touch them.
    CreatedSegments(int width, int height, int bytesPerSample, uint8_t mode, bool withPlanes = true)
    {
        params.reset(new ShMemSegment<IpcParamBlock>(names.param(), 1));
        IpcParamBlock *b = block();
        b->mode = mode;
        // The status stays pending until the program answers, which is how a run that ends without
        // an answer is recognised.
        b->setStatus(KvIpc::kStatusPending);
        b->width = width;
        b->height = height;
        b->rowBytes = IpcParamBlock::rowBytesFor(width);
        b->bytesPerSample = bytesPerSample;
        b->strings.reset();
        b->strings.setSlot(0, std::string("{\"a\":{\"i\":1}}"));
        b->strings.count = 1;
        icc.reset(new ByteSegment(names.icc(), KvIpc::kNoProfileBytes));
        if (!withPlanes)
            return;
        for (int p = 0; p < 3; ++p) {
            planes[p].reset(new ByteSegment(names.plane(p), IpcParamBlock::planeBytesFor(b->rowBytes, height)));
            uint16_t *s = reinterpret_cast<uint16_t *>(planes[p]->data());
            // The samples follow from column, row and plane, so tests can work them out again:
            // column 1 of row 0 in plane 2 is (37 + 100) * 128 = 17536, and the first sample of
            // plane 0 is 0. Multiples of 128 below 32768 suit both sample sizes.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    s[y * (b->rowBytes / 2) + x] = static_cast<uint16_t>(((x * 37 + y * 11 + p * 50) % 256) * 128);
        }
    }
};

// An exitCode of -100 means that the program could not be started, -200 that it did not end by a
// normal exit. The log holds the key=value lines it wrote.
struct ProgramRun
{
    int exitCode = -100;
    std::map<std::string, std::string> log;
};

// Starts the test program with this process's environment plus the action, the log path and the
// segment names, waits for its end and reads its log.
ProgramRun runProgram(const IpcRunNames &names, const std::string &action)
{
    const std::string logPath = testing::TempDir() + "/kvfake-program-" + std::to_string(getpid()) + ".log";
    // The path is the same for each run of this process, so an old log would pass for the output
    // of a program that wrote none.
    std::remove(logPath.c_str());
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back("KVTEST_ACTION=" + action);
    env.push_back("KVTEST_PROGRAM_LOG=" + logPath);
    env.push_back(names.environmentEntry());
    // Pointers are taken only once the list of strings is complete, as adding to it may move the
    // strings. The spawn call needs the null entry at the end.
    std::vector<char *> envp;
    for (auto &s : env)
        envp.push_back(&s[0]);
    envp.push_back(nullptr);
    char argv0[] = "Korvane_Auralo";
    char *argv[] = {argv0, nullptr};
    pid_t pid = 0;
    ProgramRun run;
    if (posix_spawn(&pid, KV_FAKE_PROGRAM, nullptr, nullptr, argv, envp.data()) != 0)
        return run;
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit status keeps eight bits, so a program that returns -1 reports 255; the signed cast
    // turns that back into -1.
    run.exitCode = WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -200;
    std::ifstream in(logPath);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first equals sign, so a value may contain more of them. Lines without one
        // are skipped, and a repeated key keeps its last value.
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            run.log[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return run;
}

// Linux shows POSIX shared memory objects as files in this directory, which allows a look without
// opening them.
bool shmExists(const std::string &name)
{
    struct stat st;
    return stat(("/dev/shm/" + name).c_str(), &st) == 0;
}

TEST(PluginModeProgram, AppliedRunWritesPlanesStatusAndStrings)
{
    CreatedSegments seg(9, 5, 1, 1);
    // Read before the run, which overwrites it. Column 2 of plane 1 holds 74 + 50 = 124, so the
    // inverted sample must be 131 * 128 = 16768.
    const uint16_t before = reinterpret_cast<uint16_t *>(seg.planes[1]->data())[2];
    const ProgramRun run = runProgram(seg.names, "invert");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.log.at("silent"), "0");
    IpcParamBlock *b = seg.block();
    EXPECT_EQ(b->status(), KvIpc::kStatusApplied);
    EXPECT_EQ(reinterpret_cast<uint16_t *>(seg.planes[1]->data())[2], (255 - before / 128) * 128);
    ASSERT_EQ(b->strings.count, 2);
    EXPECT_EQ(b->strings.slot(0), "{\"a\":{\"i\":1}}");
    EXPECT_EQ(b->strings.slot(1), "{\"kvtest.mode\":{\"i\":1}}");
    // the program released every lock and removed the names on exit
    EXPECT_EQ(seg.params->lock(), 0);
    EXPECT_EQ(seg.planes[2]->lock(), 0);
    // Only the names are gone; the mappings made here stay valid, which is why the block and
    // planes can still be read after the run.
    for (const std::string &n : {seg.names.param(), seg.names.icc(), seg.names.plane(0)})
        EXPECT_FALSE(shmExists(n)) << n;
}

TEST(PluginModeProgram, OutcomesByErrorCodeAndMode)
{
    // The exit code is 0 in each case, so the host has to read the outcome from the block. Mode 0
    // is the silent one, and "exit" ends without an answer, which leaves the status pending.
    struct Case { const char *action; uint8_t mode; uint8_t status; const char *text; const char *silent; };
    const Case cases[] = {
        {"cancel", 2, KvIpc::kStatusCancelled, "", "0"},
        {"error", 0, KvIpc::kStatusError, "unknown error from GUI", "1"},
        {"wrongsize", 1, KvIpc::kStatusError, "unknown error from GUI", "0"},
        {"exit", 1, KvIpc::kStatusPending, "", "0"},
    };
    for (const Case &c : cases) {
        CreatedSegments seg(8, 3, 2, c.mode);
        ProgramRun run = runProgram(seg.names, c.action);
        EXPECT_EQ(run.exitCode, 0) << c.action;
        EXPECT_EQ(run.log["silent"], c.silent) << c.action;
        EXPECT_EQ(seg.block()->status(), c.status) << c.action;
        EXPECT_EQ(seg.block()->error(), c.text) << c.action;
        EXPECT_EQ(seg.block()->strings.count, 1) << c.action; // strings only travel back when applied
        EXPECT_EQ(reinterpret_cast<uint16_t *>(seg.planes[2]->data())[1], ((37 + 100) % 256) * 128) << c.action;
    }
}

// Each block spoils one thing in otherwise good segments. Contents that do not fit give the verify
// text, and a segment that cannot be opened gives the open text.
TEST(PluginModeProgram, RefusesSegmentsThatDoNotCheckOut)
{
    {
        CreatedSegments seg(8, 3, 2, 1);
        // A single changed guard byte is enough for the refusal.
        seg.planes[1]->guard()[7] = 0x09;
        const ProgramRun run = runProgram(seg.names, "invert");
        EXPECT_EQ(run.exitCode, -1);
        EXPECT_EQ(seg.block()->status(), KvIpc::kStatusError);
        EXPECT_EQ(seg.block()->error(), "IPC memory verify fail");
        EXPECT_EQ(reinterpret_cast<uint16_t *>(seg.planes[0]->data())[0], 0); // untouched
    }
    {
        CreatedSegments seg(8, 3, 2, 1);
        // Changed after the planes were created for three rows, so the block now claims far more
        // than they hold.
        seg.block()->height = 4000; // larger than the planes
        EXPECT_EQ(runProgram(seg.names, "invert").exitCode, -1);
        EXPECT_EQ(seg.block()->error(), "IPC memory verify fail");
    }
    {
        CreatedSegments seg(8, 3, 2, 1);
        seg.block()->rowBytes = 33; // odd: the planes are large enough, the rows misaligned
        EXPECT_EQ(runProgram(seg.names, "invert").exitCode, -1);
        EXPECT_EQ(seg.block()->status(), KvIpc::kStatusError);
        EXPECT_EQ(seg.block()->error(), "IPC memory verify fail");
        EXPECT_EQ(reinterpret_cast<uint16_t *>(seg.planes[0]->data())[0], 0); // untouched
    }
    {
        CreatedSegments seg(8, 3, 7, 1); // unknown sample size
        EXPECT_EQ(runProgram(seg.names, "invert").exitCode, -1);
        EXPECT_EQ(seg.block()->status(), KvIpc::kStatusError);
    }
    {
        CreatedSegments seg(8, 3, 2, 1, false); // planes missing
        EXPECT_EQ(runProgram(seg.names, "invert").exitCode, -1);
        EXPECT_EQ(seg.block()->status(), KvIpc::kStatusError);
        EXPECT_EQ(seg.block()->error(), "IPC memory open fail");
    }
    // no parameter segment at all: nothing to answer into, the program just ends
    EXPECT_EQ(runProgram(IpcRunNames::newRun(), "invert").exitCode, -1);
}

// Objects under the run's names that another user owns, or that are open to the group or others,
// are not the plug-in's: the program refuses them as it refuses a missing segment, answers only into
// a parameter block of its own, and leaves the objects as they are.
TEST(PluginModeProgram, RefusesSegmentsOfAnotherUserOrOpenToOthers)
{
    struct Case
    {
        const char *what;
        int segment; // 0..2 plane, 3 profile, 4 parameters
        bool info;   // the companion object rather than the payload
        mode_t mode;
        uid_t owner; // 0: this user
    };
    const uid_t other = 65534;
    // One extra read bit is enough to be refused: 0640 opens the object to the group, 0604 to
    // others. The info object counts as much as its payload.
    const Case cases[] = {
        {"plane open to all", 1, false, 0666, 0},  {"plane info open to the group", 1, true, 0640, 0},
        {"profile open to all", 3, false, 0604, 0}, {"parameters open to all", 4, false, 0666, 0},
        {"plane of another user", 2, false, 0600, other}, {"parameters of another user, open", 4, true, 0666, other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // These cases are passed over rather than failed, so a run as an ordinary user covers only
        // the permission cases.
        if (c.owner && geteuid() != 0) {
            std::printf("%s: skipped, only root can give an object to another user\n", c.what);
            continue;
        }
        CreatedSegments seg(8, 3, 2, 1);
        const std::string name = (c.segment < 3 ? seg.names.plane(c.segment)
                                  : c.segment == 3 ? seg.names.icc() : seg.names.param()) + (c.info ? "Info" : "");
        const int fd = shm_open(("/" + name).c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        // The mode is set on the existing object, as the umask would cut down one given at
        // creation.
        ASSERT_EQ(fchmod(fd, c.mode), 0);
        if (c.owner) {
            ASSERT_EQ(fchown(fd, c.owner, c.owner), 0);
        }
        close(fd);
        const ProgramRun run = runProgram(seg.names, "invert");
        EXPECT_EQ(run.exitCode, -1);
        if (c.segment == 4) {
            // Nothing is written into a block that is not the plug-in's.
            EXPECT_EQ(seg.block()->status(), KvIpc::kStatusPending);
            EXPECT_EQ(seg.block()->error(), "");
        } else {
            EXPECT_EQ(seg.block()->status(), KvIpc::kStatusError);
            EXPECT_EQ(seg.block()->error(), "IPC memory open fail");
        }
        EXPECT_EQ(reinterpret_cast<uint16_t *>(seg.planes[0]->data())[0], 0); // untouched
        struct stat st;
        // The name must still be there, with its mode and owner as set above, whereas an accepted
        // run removes its names.
        ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        EXPECT_EQ(st.st_uid, c.owner ? c.owner : geteuid());
    }
}

TEST(PluginModeProgram, ParameterLockHeldByThePeerEndsTheStartWithinTheBound)
{
    CreatedSegments seg(8, 3, 2, 1);
    // Held here for the whole run, so the program cannot get it and has to give up by itself.
    ASSERT_EQ(seg.params->lock(), 0);
    const auto t0 = std::chrono::steady_clock::now();
    const ProgramRun run = runProgram(seg.names, "invert");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(seg.block()->status(), KvIpc::kStatusError);
    EXPECT_EQ(seg.block()->error(), "IPC memory open fail");
    // The lower bound proves that it waited for the lock, the wide upper one that it did not hang.
    // The error reached the block although the lock was never obtained.
    EXPECT_GE(seconds, ShMemSegment<IpcParamBlock>::kLockWaitMs / 1000.0);
    EXPECT_LT(seconds, 60.0);
    seg.params->unlock();
}

TEST(PluginModeProgram, SizesComeFromTheBlockAsItWasChecked)
{
    CreatedSegments seg(6, 4, 1, 1);
    // Opened in this process, because the block has to change between the check and its use, a
    // moment that a separate program would not offer.
    PluginModeExchange exchange(seg.names);
    ASSERT_EQ(exchange.open(), PluginModeExchange::Opened);
    // the peer changes the live block after the check
    seg.block()->width = 5000;
    seg.block()->height = 4000;
    seg.block()->rowBytes = 3;
    seg.block()->mode = 0;
    EXPECT_FALSE(exchange.silentMode());
    PSImageData bridge(exchange.verifiedBlock(), exchange.plane(0), exchange.plane(1), exchange.plane(2),
                       exchange.profile(), exchange.strings());
    const ESTImage image = bridge.getPSImage();
    ASSERT_EQ(image.size(), QSize(6, 4));
    EXPECT_TRUE(bridge.savePSImage(image));
    exchange.finish(PluginModeExchange::ERR_NONE);
    EXPECT_EQ(seg.block()->status(), KvIpc::kStatusApplied);
    EXPECT_EQ(seg.block()->strings.slot(0), "{\"a\":{\"i\":1}}");
    // the image went back into the checked rectangle (within the image value's rebuild), the
    // row padding untouched
    const uint16_t *plane2 = reinterpret_cast<uint16_t *>(seg.planes[2]->data());
    // The sample was 137 * 128 = 17536; four 8-bit steps, 512, are allowed for the rebuild.
    EXPECT_NEAR(plane2[1], ((37 + 100) % 256) * 128, 4 * 128);
    EXPECT_EQ(plane2[6], 0);
}

// The host shrinks a plane's segment after the program's check: the program reads no further
// than the segment reaches, gets no image, and ends the run with its error.
TEST(PluginModeProgram, APlaneShrunkAfterTheCheckEndsTheRunWithAnError)
{
    // The first and the last plane, so a short one is noticed wherever it comes in the order.
    for (const int plane : {0, 2}) {
        SCOPED_TRACE(plane);
        CreatedSegments seg(300, 200, 2, 0);
        PluginModeExchange exchange(seg.names);
        ASSERT_EQ(exchange.open(), PluginModeExchange::Opened);
        // Each plane needs at least 300 * 2 * 200 = 120000 bytes, so 4096 leaves fewer than seven
        // rows. Touching a mapping beyond the end of its file raises SIGBUS, so the bridge below
        // gets PlaneIo values with descriptors instead of bare pointers.
        ASSERT_EQ(ftruncate(seg.planes[plane]->fd(), 4096), 0);
        PSImageData bridge(exchange.verifiedBlock(), exchange.planeIo(0), exchange.planeIo(1), exchange.planeIo(2),
                           exchange.profile(), exchange.strings());
        EXPECT_TRUE(bridge.getPSImage().isEmpty());
        EXPECT_FALSE(bridge.savePSImage(ESTImage()));
        // The parameter block is a segment of its own, so the error still gets through when a
        // plane is cut short.
        exchange.finish(PluginModeExchange::ERR_UNKNOWN);
        EXPECT_EQ(seg.block()->status(), KvIpc::kStatusError);
        EXPECT_EQ(seg.block()->error(), "unknown error from GUI");
    }
    // Shrunk before the check: its guard bytes are gone.
    CreatedSegments seg(300, 200, 2, 0);
    ASSERT_EQ(ftruncate(seg.planes[1]->fd(), 4096), 0);
    PluginModeExchange exchange(seg.names);
    // The failed open has already put the error status into the block, with no call to finish.
    EXPECT_EQ(exchange.open(), PluginModeExchange::OpenFailed);
    EXPECT_EQ(seg.block()->status(), KvIpc::kStatusError);
}

} // namespace
