#pragma once

#include "ParamStrings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Sizes and status values of the exchange; the segments' names are those of IpcRunNames.
namespace KvIpc {
constexpr int kPlanePadding = 64;     // bytes after the last row of a plane
constexpr int kIccPadding = 100;      // bytes after the profile
constexpr int kNoProfileBytes = 16;   // profile segment size without a profile
constexpr uint8_t kStatusPending = 255;
constexpr uint8_t kStatusApplied = 0;
constexpr uint8_t kStatusCancelled = 1;
constexpr uint8_t kStatusError = 2;
// Shown when the segments cannot be made, and when another run holds the program.
constexpr const char *kMemoryInUseText = "IPC Memory in use or \n Image size is too big for the system. ";
}

// Parameter block of one filter run, the payload of the run's parameter segment.
struct IpcParamBlock
{
    static constexpr int kErrorTextSize = 258;

    uint8_t mode;       // 1 interactive, 0 silent, 2 interactive during action play-back
    uint8_t OutStatus;  // 255 pending, 0 applied, 1 cancelled, 2 error
    char errorText[kErrorTextSize];
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    int32_t bytesPerSample; // host sample size: 1 for an 8-bit host, 2 for a 16-bit host
    int32_t reserved;
    int32_t greyFlag;
    int32_t profileLength;
    ParamStrings strings;

    // Bytes per plane row: a multiple of 16, always more than 2 x width.
    static int32_t rowBytesFor(int32_t width) { return ((2 * width) / 16 + 1) * 16; }
    // rowBytes x height + 64 in 64 bits.
    static uint64_t planeBytesFor(int32_t rowBytes, int32_t height)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(rowBytes)) * static_cast<uint32_t>(height) +
               KvIpc::kPlanePadding;
    }

    // The status byte is read by the peer without a lock.
    uint8_t status() const { return __atomic_load_n(&OutStatus, __ATOMIC_ACQUIRE); }
    void setStatus(uint8_t s) { __atomic_store_n(&OutStatus, s, __ATOMIC_RELEASE); }

    void setErrorText(const char *text);
    // Error text up to its terminator, at most 257 bytes.
    std::string error() const;
};

static_assert(offsetof(IpcParamBlock, mode) == 0, "mode at 0");
static_assert(offsetof(IpcParamBlock, OutStatus) == 1, "status at 1");
static_assert(offsetof(IpcParamBlock, errorText) == 2, "error text at 2");
static_assert(offsetof(IpcParamBlock, width) == 260, "width at 260");
static_assert(offsetof(IpcParamBlock, height) == 264, "height at 264");
static_assert(offsetof(IpcParamBlock, rowBytes) == 268, "rowBytes at 268");
static_assert(offsetof(IpcParamBlock, bytesPerSample) == 272, "bytes per sample at 272");
static_assert(offsetof(IpcParamBlock, reserved) == 276, "reserved at 276");
static_assert(offsetof(IpcParamBlock, greyFlag) == 280, "grey flag at 280");
static_assert(offsetof(IpcParamBlock, profileLength) == 284, "profile length at 284");
static_assert(offsetof(IpcParamBlock, strings) == 288, "strings at 288");
static_assert(sizeof(IpcParamBlock) == 10292, "IpcParamBlock must be 10292 bytes");
