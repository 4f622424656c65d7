/*
 * Serves matrices with memory and recycles large buffers by exact size. allocate() works out the
 * steps and the byte total and calls take(); deallocate() hands the buffer to give() with the same
 * total, which matters because the size decides how the memory is freed. The idle list and its
 * byte count change together under m_mutex.
 */
#include "LargeMatAllocator.h"

#include "CvUtils.h"

#include <cstdlib>

LargeMatAllocator *LargeMatAllocator::instance()
{
    static LargeMatAllocator *a = new LargeMatAllocator();
    return a;
}

void *LargeMatAllocator::take(size_t bytes) const
{
    if (bytes < kMinPooled)
        return cv::fastMalloc(bytes);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it) {
            if (it->bytes == bytes) {
                void *data = it->data;
                m_idleBytes -= bytes;
                // erase() needs a forward iterator; next(it).base() points to the same element as
                // it.
                m_idle.erase(std::next(it).base());
                return data;
            }
        }
    }
    const size_t huge = size_t(2) << 20;
    void *data = nullptr;
    if (posix_memalign(&data, huge, bytes) != 0 || !data)
        cv::error(cv::Error::StsNoMem, "Failed to allocate a large matrix", "LargeMatAllocator", __FILE__,
                  __LINE__);
    CvUtils::adviseLargePages(data, bytes);
    return data;
}

void LargeMatAllocator::give(void *data, size_t bytes) const
{
    if (bytes < kMinPooled) {
        cv::fastFree(data);
        return;
    }
    // Collected here and freed after the lock is released, so that other threads do not wait for
    // the frees.
    std::vector<Idle> drop;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Too big to be kept; queueing it would first push out every other idle buffer.
        if (bytes > kIdleLimit) {
            drop.push_back({data, bytes});
        } else {
            m_idle.push_back({data, bytes});
            m_idleBytes += bytes;
            // the oldest go first
            while (m_idleBytes > kIdleLimit) {
                // With 150 MB idle and 60 MB added, 210 exceeds 192, so buffers go from the front
                // until the sum fits.
                drop.push_back(m_idle.front());
                m_idleBytes -= m_idle.front().bytes;
                m_idle.erase(m_idle.begin());
            }
        }
    }
    for (const Idle &i : drop)
        std::free(i.data);
}

void LargeMatAllocator::releaseIdle() const
{
    std::vector<Idle> drop;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        drop.swap(m_idle);
        m_idleBytes = 0;
    }
    for (const Idle &i : drop)
        std::free(i.data);
}

size_t LargeMatAllocator::idleBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_idleBytes;
}

cv::UMatData *LargeMatAllocator::allocate(int dims, const int *sizes, int type, void *data0, size_t *step,
                                          cv::AccessFlag, cv::UMatUsageFlags) const
{
    // Works from the innermost dimension outwards. For 1080 x 1920 of CV_8UC3: step[1] = 3,
    // step[0] = 5760, total = 6220800 bytes.
    size_t total = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; --i) {
        if (step) {
            if (data0 && step[i] != cv::Mat::AUTO_STEP) {
                // A caller's own step may include padding but cannot be shorter than the data it
                // spans.
                CV_Assert(total <= step[i]);
                total = step[i];
            } else {
                step[i] = total;
            }
        }
        total *= size_t(sizes[i]);
    }
    auto *u = new cv::UMatData(this);
    u->data = u->origdata = data0 ? static_cast<uchar *>(data0) : static_cast<uchar *>(take(total));
    u->size = total;
    // Marks memory the caller owns, so deallocate() neither frees nor pools it.
    if (data0)
        u->flags |= cv::UMatData::USER_ALLOCATED;
    return u;
}

bool LargeMatAllocator::allocate(cv::UMatData *u, cv::AccessFlag, cv::UMatUsageFlags) const
{
    return u != nullptr;
}

void LargeMatAllocator::deallocate(cv::UMatData *u) const
{
    if (!u)
        return;
    CV_Assert(u->urefcount == 0);
    CV_Assert(u->refcount == 0);
    if (!(u->flags & cv::UMatData::USER_ALLOCATED)) {
        give(u->origdata, u->size);
        u->origdata = nullptr;
    }
    delete u;
}
