/*
 * Implements a recursive lock that works between processes because its whole state lies in the
 * shared block. lockWord decides who gets the lock, owner lets the holder recognise itself, and
 * recursion counts its nested calls.
 */
#include "SegmentInfo.h"

#include <stdexcept>
#include <sys/syscall.h>
#include <unistd.h>

void SegmentInfo::init(uint64_t elementCount)
{
    count = 0;
    __atomic_store_n(&lockWord, 0u, __ATOMIC_RELEASE);
    recursion = 0;
    __atomic_store_n(&owner, kNoOwner, __ATOMIC_RELEASE);
    count = elementCount;
}

uint32_t SegmentInfo::currentThreadId()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

bool SegmentInfo::heldByCaller() const
{
    return __atomic_load_n(&owner, __ATOMIC_ACQUIRE) == currentThreadId() &&
           __atomic_load_n(&lockWord, __ATOMIC_ACQUIRE) == 1u;
}

int SegmentInfo::lock()
{
    const uint32_t tid = currentThreadId();
    // Only this thread stores its own id here, so a match means it already holds the lock and may
    // change recursion without an atomic operation.
    if (__atomic_load_n(&owner, __ATOMIC_ACQUIRE) == tid) {
        if (recursion == 0xFFFFFFFFu)
            throw std::overflow_error("segment lock recursion overflow");
        ++recursion;
        return 0;
    }
    uint32_t expected = 0;
    if (__atomic_compare_exchange_n(&lockWord, &expected, 1u, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        __atomic_store_n(&owner, tid, __ATOMIC_RELEASE);
        recursion = 1;
        return 0;
    }
    return 1;
}

int SegmentInfo::unlock()
{
    // Only the holder may release; a stray call leaves the lock as it is.
    if (__atomic_load_n(&owner, __ATOMIC_ACQUIRE) != currentThreadId() || recursion == 0)
        return -1002;
    // After two lock() calls the first unlock() only lowers the count to 1 and the lock stays
    // held.
    if (--recursion == 0) {
        // The owner is cleared before the lock word is freed; the other way round, this store
        // could wipe out the id of the next holder.
        __atomic_store_n(&owner, kNoOwner, __ATOMIC_RELEASE);
        uint32_t expected = 1;
        if (!__atomic_compare_exchange_n(&lockWord, &expected, 0u, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return -1002;
    }
    return 0;
}
