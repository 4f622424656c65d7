#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <mutex>
#include <vector>

// Allocator of full-size matrices that keeps a few freed buffers for the next matrix of the same
// byte size. A recycled buffer is already mapped and backed, so the next full-size image of a
// run skips the kernel's zeroing and every first-touch page fault (dear on virtual machines).
// New buffers of kMinPooled bytes or more are aligned to 2 MB and advised for large pages. At most kIdleLimit bytes wait idle.
class LargeMatAllocator : public cv::MatAllocator
{
public:
    static constexpr size_t kIdleLimit = size_t(192) << 20;
    // Smaller matrices are allocated and freed as usual.
    static constexpr size_t kMinPooled = size_t(4) << 20;

    // The one instance, never destroyed (matrices may outlive static destruction order).
    static LargeMatAllocator *instance();

    cv::UMatData *allocate(int dims, const int *sizes, int type, void *data, size_t *step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usageFlags) const override;
    bool allocate(cv::UMatData *data, cv::AccessFlag accessFlags, cv::UMatUsageFlags usageFlags) const override;
    void deallocate(cv::UMatData *data) const override;

    // Frees every idle buffer.
    void releaseIdle() const;
    size_t idleBytes() const;

private:
    LargeMatAllocator() = default;
    void *take(size_t bytes) const;
    void give(void *data, size_t bytes) const;

    struct Idle
    {
        void *data;
        size_t bytes;
    };
    mutable std::mutex m_mutex;
    mutable std::vector<Idle> m_idle; // most recently freed last
    mutable size_t m_idleBytes = 0;
};
