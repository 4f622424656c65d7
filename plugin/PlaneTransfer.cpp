/*
 * Copies one plane of the filter rectangle between the host's buffers and a PlaneIo, converting
 * between 8- or 16-bit host samples and the 16-bit storage of the planes. Each transfer sets
 * rectangles and plane numbers in the shared filter record, calls advanceState, and then uses the
 * data pointer the host has filled in. ReadPlaneRect asks for the whole rectangle at once and
 * ReadPlaneRows for one row at a time; both feed readRowsInto, which works in bands. WritePlane
 * goes the other way, and WritePlanes runs it for three planes.
 */
#include "PlaneTransfer.h"

#include "PluginGlobals.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Sets the request fields that reads and writes share. It must run before advanceState, which acts
// on them.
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

// padBytes: zeros written after the samples (rows staged for a plane's file are written whole).
void convertRowIn(const uint8_t *src, uint8_t *dst, int32_t width, int sampleBytes, int32_t padBytes)
{
    // Plane samples take two bytes whatever the host depth, so a row of 100 samples fills 200
    // bytes. From 8 bits, 255 becomes 32640; from 16 bits, 32768 is held to 32767.
    uint16_t *out = reinterpret_cast<uint16_t *>(dst);
    if (sampleBytes == 2) {
        const uint16_t *in = reinterpret_cast<const uint16_t *>(src);
        for (int32_t x = 0; x < width; ++x)
            out[x] = HostToPlane16(in[x]);
    } else {
        for (int32_t x = 0; x < width; ++x)
            out[x] = HostToPlane8(src[x]);
    }
    if (padBytes > 0)
        std::memset(dst + 2 * static_cast<int64_t>(width), 0, static_cast<size_t>(padBytes));
}

// Rows moved per copy into or out of a plane file: a band that stays in the cache.
int32_t bandRows(int32_t rowBytes, int32_t height)
{
    // With rows of 4096 bytes a band is 64 rows, and a height of 10 cuts it to 10. Rows above 256
    // KiB go one at a time. The result is at least 1, so the loops that step by it advance.
    return std::max<int32_t>(1, std::min<int32_t>(height, (256 << 10) / std::max<int32_t>(1, rowBytes)));
}

// Converts rows [0, h) into the plane a band at a time; row(y) gives host row y, or nullptr
// when the host fails.
template <typename Row>
bool readRowsInto(const PlaneIo &plane, int32_t rowBytes, int32_t w, int32_t h, int sb, Row row)
{
    const int32_t band = bandRows(rowBytes, h);
    std::vector<uint8_t> scratch;
    for (int32_t y0 = 0; y0 < h; y0 += band) {
        // The last band may be shorter: 100 rows in bands of 64 give 64 and then 36.
        const int32_t n = std::min(band, h - y0);
        // The product is formed in 64 bits, since a large plane can pass the 32-bit range.
        const uint64_t offset = static_cast<uint64_t>(y0) * static_cast<uint32_t>(rowBytes);
        const size_t bytes = static_cast<size_t>(n) * static_cast<uint32_t>(rowBytes);
        uint8_t *out = plane.staging(offset, bytes, scratch);
        if (!out)
            return false;
        for (int32_t y = 0; y < n; ++y) {
            // The row is converted before the next one is asked for, because that request may make
            // the host replace its buffer.
            const uint8_t *in = row(y0 + y);
            if (!in)
                return false;
            // A plane with a file descriptor gets its padding zeroed: rows of 256 bytes with 100
            // samples take 56 zeros. Without one the padding is not touched.
            convertRowIn(in, out + static_cast<int64_t>(y) * rowBytes, w, sb, plane.fd() >= 0 ? rowBytes - 2 * w : 0);
        }
        // A failure here or above ends the copy, but bands committed earlier stay in the plane.
        if (!plane.commit(offset, out, bytes))
            return false;
    }
    return true;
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
    // Sizes alone are compared: a rectangle smaller than the image in either direction counts as a
    // selection.
    return FilterWidth64() < whole.h || FilterHeight64() < whole.v;
}

bool ReadPlaneRect(int plane, const PlaneIo &buffer, int32_t rowBytes)
{
    FilterRecord *fr = g.filterRecord;
    const int sb = SampleBytesForMode(fr->imageMode);
    const VRect r = FilterRect32();
    SetInRect(r);
    // Empty output and mask rectangles limit the request to input data.
    SetOutRect(VRect{0, 0, 0, 0});
    SetMaskRect(VRect{0, 0, 0, 0});
    commonSetup();
    fr->inLoPlane = fr->inHiPlane = static_cast<int16>(plane);
    if (fr->advanceState() != noErr || !fr->inData)
        return false;
    const int32_t w = static_cast<int32_t>(FilterWidth64()), h = static_cast<int32_t>(FilterHeight64());
    const uint8_t *in = static_cast<const uint8_t *>(fr->inData);
    // Read after advanceState, as the host sets the row distance together with inData.
    const int32_t inRowBytes = fr->inRowBytes;
    return readRowsInto(buffer, rowBytes, w, h, sb,
                        [&](int32_t y) { return in + static_cast<int64_t>(y) * inRowBytes; });
}

bool ReadPlaneRows(int plane, const PlaneIo &buffer, int32_t rowBytes)
{
    FilterRecord *fr = g.filterRecord;
    const int sb = SampleBytesForMode(fr->imageMode);
    const VRect r = FilterRect32();
    commonSetup();
    fr->inLoPlane = fr->inHiPlane = static_cast<int16>(plane);
    const int32_t w = static_cast<int32_t>(FilterWidth64()), h = static_cast<int32_t>(FilterHeight64());
    return readRowsInto(buffer, rowBytes, w, h, sb, [&](int32_t y) -> const uint8_t * {
        // A rectangle one row high: with top 10, y = 5 asks for rows 15 to 16. inData then points
        // at that row, so inRowBytes is not needed.
        SetInRect(VRect{r.top + y, r.left, r.top + y + 1, r.right});
        if (fr->advanceState() != noErr || !fr->inData)
            return nullptr;
        return static_cast<const uint8_t *>(fr->inData);
    });
}

bool WritePlane(int plane, const PlaneIo &buffer, int32_t rowBytes)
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
    const int32_t band = bandRows(rowBytes, h);
    std::vector<uint8_t> scratch;
    for (int32_t y0 = 0; y0 < h; y0 += band) {
        const int32_t n = std::min(band, h - y0);
        const uint8_t *rows = buffer.view(static_cast<uint64_t>(y0) * static_cast<uint32_t>(rowBytes),
                                          static_cast<size_t>(n) * static_cast<uint32_t>(rowBytes), scratch);
        if (!rows)
            return false;
        for (int32_t y = y0; y < y0 + n; ++y) {
            // The band's rows count from y0, but the host buffer covers the whole rectangle and is
            // indexed by y.
            const uint16_t *in = reinterpret_cast<const uint16_t *>(rows + static_cast<int64_t>(y - y0) * rowBytes);
            uint8_t *out = static_cast<uint8_t *>(fr->outData) + static_cast<int64_t>(y) * fr->outRowBytes;
            if (sb == 2) {
                uint16_t *o16 = reinterpret_cast<uint16_t *>(out);
                // Undoes the scaling of the read: 32767 returns as 32768 here and as 255 in the
                // 8-bit branch, and values above 32768 become 0.
                for (int32_t x = 0; x < w; ++x)
                    o16[x] = PlaneToHost16(in[x]);
            } else {
                for (int32_t x = 0; x < w; ++x)
                    out[x] = PlaneToHost8(in[x]);
            }
        }
    }
    return true;
}

bool WritePlanes(const PlaneIo &b0, const PlaneIo &b1, const PlaneIo &b2, int32_t rowBytes)
{
    const PlaneIo *planes[3] = {&b0, &b1, &b2};
    for (int p = 0; p < 3; ++p) {
        if (!WritePlane(p, *planes[p], rowBytes)) {
            ShowCannotProceed("Error: saveOutData failure.");
            // Callers must catch an int, as failure is not reported through the return value.
            // Planes before the failing one have already been copied out.
            throw 1;
        }
    }
    return true;
}
