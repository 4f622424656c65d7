#pragma once

#include <cstddef>
#include <cstdint>

// Companion block of a shared-memory segment: the payload's element count and a
// recursive spin lock. One fixed 24-byte layout in 32- and 64-bit builds.
struct SegmentInfo
{
    static constexpr uint32_t kNoOwner = 0xFFFFFFFFu;

    uint64_t count;     // payload element count
    uint32_t lockWord;  // 0 free, 1 held; changed only by compare-and-swap
    uint32_t recursion; // times the owner holds the lock
    uint32_t owner;     // thread id of the holder, kNoOwner when none
    uint32_t spare;

    // Sets every field for a new segment: free lock, no owner.
    void init(uint64_t elementCount);

    // One attempt: 0 when the calling thread now holds the lock, 1 when another holds it.
    // Recursive for the holder; throws std::overflow_error when the count would wrap.
    int lock();
    // Same as lock() == 0.
    bool tryLock() { return lock() == 0; }
    // 0 on success, -1002 when the calling thread does not hold the lock.
    int unlock();

    bool heldByCaller() const;

    // Operating-system thread id of the caller (unique across processes).
    static uint32_t currentThreadId();
};

static_assert(sizeof(SegmentInfo) == 24, "SegmentInfo must be 24 bytes");
static_assert(offsetof(SegmentInfo, count) == 0, "count at 0");
static_assert(offsetof(SegmentInfo, lockWord) == 8, "lock word at 8");
static_assert(offsetof(SegmentInfo, recursion) == 12, "recursion at 12");
static_assert(offsetof(SegmentInfo, owner) == 16, "owner at 16");
static_assert(offsetof(SegmentInfo, spare) == 20, "spare at 20");
