// The exchange as a broken or hostile plug-in could leave it: random parameter blocks, segment
// sizes, companion counts, guard bytes, profiles, strings and samples in real named segments,
// opened by the program's side. Every run must end in status 2 (or no answer when the parameter
// segment itself cannot be opened) or in the correct image, with nothing written outside it.

#include "IpcParamBlock.h"
#include "PSImageData.h"
#include "PluginModeExchange.h"
#include "ShMemSegment.h"

#include <QtGlobal>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char *what, int line)
{
    std::fprintf(stderr, "exchange_fuzz:%d: check failed: %s\n", line, what);
    std::abort();
}
#define CHECK(c)                                                                                                      \
    do {                                                                                                              \
        if (!(c))                                                                                                     \
            fail(#c, __LINE__);                                                                                       \
    } while (0)

// What an 8-bit working pixel must be for a plane sample, without a host profile.
int expectedWorking(uint16_t sample, int bytesPerSample)
{
    const unsigned m = sample & 0x7FFFu;
    return bytesPerSample == 2 ? static_cast<int>((4 * m + 257) / 514) : static_cast<int>(m >> 7);
}

// What the plane sample must be for an 8-bit working value written back, without a profile.
uint16_t expectedSample(int value, int bytesPerSample)
{
    return bytesPerSample == 2 ? static_cast<uint16_t>((value * 257) >> 1) : static_cast<uint16_t>(value * 128);
}

uint16_t sampleAt(const uint8_t *bytes)
{
    uint16_t v;
    std::memcpy(&v, bytes, 2);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // the program side's warnings on every refused block would drown the fuzzer's own output
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const uint16_t flags = in.ConsumeIntegral<uint16_t>();
    const int width = in.ConsumeIntegralInRange<int>(1, 40);
    const int height = in.ConsumeIntegralInRange<int>(1, 40);
    const int bytesPerSample = in.ConsumeBool() ? 2 : 1;

    // The block as a plug-in writes it, then whatever the input overrides.
    IpcParamBlock fields{};
    fields.mode = in.ConsumeIntegral<uint8_t>();
    fields.width = width;
    fields.height = height;
    fields.rowBytes = IpcParamBlock::rowBytesFor(width);
    fields.bytesPerSample = bytesPerSample;
    if (flags & 0x1)
        fields.rowBytes = in.ConsumeIntegral<int32_t>();
    if (flags & 0x2)
        fields.width = in.ConsumeIntegral<int32_t>();
    if (flags & 0x4)
        fields.height = in.ConsumeIntegral<int32_t>();
    if (flags & 0x8)
        fields.bytesPerSample = in.ConsumeIntegral<int32_t>();

    uint64_t planeCount[3];
    for (uint64_t &c : planeCount)
        c = IpcParamBlock::planeBytesFor(IpcParamBlock::rowBytesFor(width), height);
    if (flags & 0x10)
        for (uint64_t &c : planeCount)
            c = in.ConsumeIntegralInRange<uint64_t>(1, 8192);

    std::vector<uint8_t> profile;
    if (flags & 0x20)
        profile = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 600));
    fields.profileLength = static_cast<int32_t>(profile.size());
    if (flags & 0x40)
        fields.profileLength = in.ConsumeIntegral<int32_t>();

    ParamStrings strings;
    strings.reset();
    if (flags & 0x80) {
        const std::vector<uint8_t> raw = in.ConsumeBytes<uint8_t>(sizeof(ParamStrings));
        if (!raw.empty())
            std::memcpy(&strings, raw.data(), raw.size());
    } else {
        strings.count = in.ConsumeIntegralInRange<int32_t>(0, 3);
        for (int i = 0; i < strings.count; ++i)
            strings.setSlot(i, in.ConsumeRandomLengthString(120));
    }
    fields.strings = strings;

    // which companion count or guard byte a broken peer spoils (segment 0 params, 1 profile, 2-4 planes)
    const int spoiltCount = (flags & 0x100) ? in.ConsumeIntegralInRange<int>(0, 4) : -1;
    const uint64_t spoiltCountValue = in.ConsumeIntegral<uint64_t>();
    int spoiltGuard = (flags & 0x200) ? in.ConsumeIntegralInRange<int>(0, 2) : -1;
    const int spoiltGuardIndex = in.ConsumeIntegralInRange<int>(0, 15);
    const uint8_t spoiltGuardValue = in.ConsumeIntegral<uint8_t>();
    if (spoiltGuardValue == ShMemSegment<uint8_t>::kGuardValue)
        spoiltGuard = -1; // the guard's own value spoils nothing
    const uint32_t seed = in.ConsumeIntegral<uint32_t>();

    // The plug-in's side: real segments under the names of one run.
    static const IpcRunNames run = IpcRunNames::newRun();
    std::unique_ptr<ShMemSegment<IpcParamBlock>> params(new ShMemSegment<IpcParamBlock>(run.param(), 1));
    std::memcpy(params->data(), &fields, sizeof fields);
    params->data()->setStatus(KvIpc::kStatusPending);
    std::unique_ptr<ByteSegment> icc(
        new ByteSegment(run.icc(), profile.empty() ? KvIpc::kNoProfileBytes : profile.size() + KvIpc::kIccPadding));
    if (!profile.empty())
        std::memcpy(icc->data(), profile.data(), profile.size());
    std::unique_ptr<ByteSegment> planes[3];
    std::vector<uint8_t> before[3]; // payload and guard as the plug-in left them
    uint32_t state = seed | 1u;
    for (int p = 0; p < 3; ++p) {
        planes[p].reset(new ByteSegment(run.plane(p), planeCount[p]));
        for (uint64_t i = 0; i < planeCount[p]; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            planes[p]->data()[i] = static_cast<uint8_t>(state);
        }
    }
    if (spoiltGuard >= 0)
        planes[spoiltGuard]->guard()[spoiltGuardIndex] = spoiltGuardValue;
    if (spoiltCount == 0)
        params->info()->count = spoiltCountValue;
    else if (spoiltCount == 1)
        icc->info()->count = spoiltCountValue;
    else if (spoiltCount >= 2)
        planes[spoiltCount - 2]->info()->count = spoiltCountValue;
    for (int p = 0; p < 3; ++p)
        before[p].assign(planes[p]->data(), planes[p]->data() + planeCount[p] + ShMemSegment<uint8_t>::kGuardBytes);
    IpcParamBlock *live = params->data();

    // The program's side.
    PluginModeExchange exchange(run);
    if (exchange.open() != PluginModeExchange::Opened) {
        const uint8_t status = live->status();
        if (status == KvIpc::kStatusPending) {
            CHECK(spoiltCount == 0); // only a parameter segment that cannot be opened goes unanswered
        } else {
            CHECK(status == KvIpc::kStatusError);
            const std::string text = live->error();
            CHECK(text == "IPC memory verify fail" || text == "IPC memory open fail");
        }
        for (int p = 0; p < 3; ++p)
            CHECK(std::memcmp(planes[p]->data(), before[p].data(), before[p].size()) == 0);
        return 0;
    }

    // Opened: the block checked out against the segments the plug-in made.
    CHECK(spoiltGuard < 0);
    const IpcParamBlock *v = exchange.verifiedBlock();
    const int w = v->width, h = v->height, rowBytes = v->rowBytes, bps = v->bytesPerSample;
    CHECK(w > 0 && h > 0 && rowBytes % 2 == 0 && rowBytes >= 2 * w && (bps == 1 || bps == 2));
    for (int p = 0; p < 3; ++p)
        CHECK(static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(h) <= planeCount[p]);

    PSImageData bridge(exchange.verifiedBlock(), exchange.plane(0), exchange.plane(1), exchange.plane(2),
                       exchange.profile(), exchange.strings());
    QStringList list = bridge.getParamsFromPS();
    CHECK(list.size() <= ParamStrings::kSlots);

    const ESTImage image = bridge.getPSImage();
    if (image.isEmpty()) {
        CHECK(v->profileLength > 0); // without a profile nothing can fail
        exchange.finish(PluginModeExchange::ERR_UNKNOWN);
        CHECK(live->status() == KvIpc::kStatusError);
        CHECK(live->error() == "unknown error from GUI");
        for (int p = 0; p < 3; ++p)
            CHECK(std::memcmp(planes[p]->data(), before[p].data(), before[p].size()) == 0);
        return 0;
    }
    CHECK(image.size() == QSize(w, h));
    cv::Mat exact;
    CHECK(planesToRgba8(w, h, exchange.plane(0), exchange.plane(1), exchange.plane(2), rowBytes, bps,
                        exchange.profile(), v->profileLength, exact));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const cv::Vec4b px = exact.at<cv::Vec4b>(y, x);
            CHECK(px[3] == 255);
            if (v->profileLength == 0)
                for (int c = 0; c < 3; ++c)
                    CHECK(px[c] == expectedWorking(sampleAt(before[c].data() + static_cast<size_t>(y) * rowBytes + 2 * x), bps));
        }

    // The inverse goes back into the planes, and nowhere else.
    cv::Mat inverse = exact.clone();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                inverse.at<cv::Vec4b>(y, x)[c] = static_cast<uchar>(255 - exact.at<cv::Vec4b>(y, x)[c]);
    CHECK(rgba8ToPlanes(w, h, exchange.plane(0), exchange.plane(1), exchange.plane(2), rowBytes, bps,
                        exchange.profile(), v->profileLength, inverse));
    for (int p = 0; p < 3; ++p) {
        const uint8_t *now = planes[p]->data();
        for (size_t i = 0; i < before[p].size(); ++i) {
            const size_t row = i / static_cast<size_t>(rowBytes), col = i % static_cast<size_t>(rowBytes);
            const bool inside = row < static_cast<size_t>(h) && col < static_cast<size_t>(2 * w);
            if (!inside) {
                CHECK(now[i] == before[p][i]);
            } else if (v->profileLength == 0 && col % 2 == 0) {
                const int x = static_cast<int>(col / 2), y = static_cast<int>(row);
                CHECK(sampleAt(now + i) == expectedSample(inverse.at<cv::Vec4b>(y, x)[p], bps));
            }
        }
    }
    CHECK(bridge.savePSImage(image));

    list << QStringLiteral("{\"fuzz\":{\"i\":1}}");
    bridge.saveParamsToPS(list);
    exchange.finish(PluginModeExchange::ERR_NONE);
    CHECK(live->status() == KvIpc::kStatusApplied);
    CHECK(live->strings.count >= 0 && live->strings.count <= ParamStrings::kSlots);
    for (int i = 0; i < ParamStrings::kSlots; ++i)
        CHECK(std::memchr(live->strings.texts[i], 0, ParamStrings::kSlotSize) != nullptr);
    return 0;
}
