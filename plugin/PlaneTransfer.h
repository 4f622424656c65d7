#pragma once

#include "PlaneIo.h"

#include <cstdint>

// Sample scalings between the host (8- or 16-bit) and the 15-bit plane samples.
inline uint16_t HostToPlane16(uint16_t v) { return v < 32768 ? v : 32767; }
inline uint16_t HostToPlane8(uint8_t v) { return static_cast<uint16_t>(v * 128); }
inline uint16_t PlaneToHost16(uint16_t v) { return v > 32768 ? 0 : (v == 32767 ? 32768 : v); }
inline uint8_t PlaneToHost8(uint16_t v)
{
    return v > 32768 ? 0 : (v == 32767 ? 255 : static_cast<uint8_t>((v >> 7) & 0xFF));
}

// 8-bit for bitmap, grey and RGB; 16-bit for grey 16 and RGB48; -1 for any other mode.
int SampleBytesForMode(int imageMode);

// Moves one plane of the filter rectangle between the host and a plane (its mapping or its
// file), a band of rows at a time. Rows written through the file carry zeros after the samples,
// as a new segment holds them; a mapping's padding is left alone.
bool HasSelection();
bool ReadPlaneRect(int plane, const PlaneIo &buffer, int32_t rowBytes);
bool ReadPlaneRows(int plane, const PlaneIo &buffer, int32_t rowBytes);
bool WritePlane(int plane, const PlaneIo &buffer, int32_t rowBytes);
// Planes 0, 1, 2; on the first failure shows "Error: saveOutData failure." and throws 1.
bool WritePlanes(const PlaneIo &b0, const PlaneIo &b1, const PlaneIo &b2, int32_t rowBytes);
