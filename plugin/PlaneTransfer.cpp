#include "PlaneTransfer.h"

#include "PluginGlobals.h"

#include <cstring>

namespace {

void commonSetup()
{
    FilterRecord *fr = g.filterRecord;
    if (fr->supportsPadding) {
        fr->inputPadding = plugInWantsErrorOnBoundsException;
        fr->outputPadding = plugInWantsErrorOnBoundsException;
    }
    if (fr->samplingSupport)
        fr->inputRate = 0x10000;
}

void convertRowIn(const uint8_t *src, uint8_t *dst, int32_t width, int sampleBytes)
{
    uint16_t *out = reinterpret_cast<uint16_t *>(dst);
    if (sampleBytes == 2) {
        const uint16_t *in = reinterpret_cast<const uint16_t *>(src);
        for (int32_t x = 0; x < width; ++x)
            out[x] = HostToPlane16(in[x]);
    } else {
        for (int32_t x = 0; x < width; ++x)
            out[x] = HostToPlane8(src[x]);
    }
}

} // namespace

int SampleBytesForMode(int imageMode)
{
    switch (imageMode) {
    case plugInModeBitmap:
    case plugInModeGrayScale:
    case plugInModeRGBColor:
        return 1;
    case plugInModeGray16:
    case plugInModeRGB48:
        return 2;
    default:
        return -1;
    }
}

bool HasSelection()
{
    const VPoint whole = WholeSize32();
    return FilterWidth64() < whole.h || FilterHeight64() < whole.v;
}

bool ReadPlaneRect(int plane, uint8_t *buffer, int32_t rowBytes)
{
    FilterRecord *fr = g.filterRecord;
    const int sb = SampleBytesForMode(fr->imageMode);
    const VRect r = FilterRect32();
    SetInRect(r);
    SetOutRect(VRect{0, 0, 0, 0});
    SetMaskRect(VRect{0, 0, 0, 0});
    commonSetup();
    fr->inLoPlane = fr->inHiPlane = static_cast<int16>(plane);
    if (fr->advanceState() != noErr || !fr->inData)
        return false;
    const int32_t w = static_cast<int32_t>(FilterWidth64()), h = static_cast<int32_t>(FilterHeight64());
    for (int32_t y = 0; y < h; ++y)
        convertRowIn(static_cast<const uint8_t *>(fr->inData) + static_cast<int64_t>(y) * fr->inRowBytes,
                     buffer + static_cast<int64_t>(y) * rowBytes, w, sb);
    return true;
}

bool ReadPlaneRows(int plane, uint8_t *buffer, int32_t rowBytes)
{
    FilterRecord *fr = g.filterRecord;
    const int sb = SampleBytesForMode(fr->imageMode);
    const VRect r = FilterRect32();
    commonSetup();
    fr->inLoPlane = fr->inHiPlane = static_cast<int16>(plane);
    const int32_t w = static_cast<int32_t>(FilterWidth64()), h = static_cast<int32_t>(FilterHeight64());
    for (int32_t y = 0; y < h; ++y) {
        SetInRect(VRect{r.top + y, r.left, r.top + y + 1, r.right});
        if (fr->advanceState() != noErr || !fr->inData)
            return false;
        convertRowIn(static_cast<const uint8_t *>(fr->inData), buffer + static_cast<int64_t>(y) * rowBytes, w, sb);
    }
    return true;
}

bool WritePlane(int plane, const uint8_t *buffer, int32_t rowBytes)
{
    FilterRecord *fr = g.filterRecord;
    const int sb = SampleBytesForMode(fr->imageMode);
    const VRect r = FilterRect32();
    SetInRect(VRect{0, 0, 0, 0});
    SetOutRect(r);
    SetMaskRect(VRect{0, 0, 0, 0});
    commonSetup();
    fr->inLoPlane = fr->inHiPlane = 0;
    fr->outLoPlane = fr->outHiPlane = static_cast<int16>(plane);
    if (fr->advanceState() != noErr || !fr->outData)
        return false;
    const int32_t w = static_cast<int32_t>(FilterWidth64()), h = static_cast<int32_t>(FilterHeight64());
    for (int32_t y = 0; y < h; ++y) {
        const uint16_t *in = reinterpret_cast<const uint16_t *>(buffer + static_cast<int64_t>(y) * rowBytes);
        uint8_t *out = static_cast<uint8_t *>(fr->outData) + static_cast<int64_t>(y) * fr->outRowBytes;
        if (sb == 2) {
            uint16_t *o16 = reinterpret_cast<uint16_t *>(out);
            for (int32_t x = 0; x < w; ++x)
                o16[x] = PlaneToHost16(in[x]);
        } else {
            for (int32_t x = 0; x < w; ++x)
                out[x] = PlaneToHost8(in[x]);
        }
    }
    return true;
}

bool WritePlanes(const uint8_t *b0, const uint8_t *b1, const uint8_t *b2, int32_t rowBytes)
{
    const uint8_t *planes[3] = {b0, b1, b2};
    for (int p = 0; p < 3; ++p) {
        if (!WritePlane(p, planes[p], rowBytes)) {
            ShowCannotProceed("Error: saveOutData failure.");
            throw 1;
        }
    }
    return true;
}
