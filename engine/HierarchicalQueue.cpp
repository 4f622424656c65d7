/*
 * Lays 256 queues end to end in one buffer, each as long as its histogram count. Popped slots are
 * not reused, so a level takes no more pushes in total than it has slots.
 */
#include "HierarchicalQueue.h"

#include <cstdlib>

HierarchicalQueue::~HierarchicalQueue()
{
    release();
}

bool HierarchicalQueue::allocate(const uint32_t *histogram)
{
    release();
    size_t total = 0;
    for (int h = 0; h < 256; ++h)
        total += histogram[h];
    // malloc(0) may return null, which would look like a failure.
    buffer = static_cast<int *>(std::malloc((total ? total : 1) * sizeof(int)));
    if (!buffer)
        return false;
    size_t offset = 0;
    for (int h = 0; h < 256; ++h) {
        queues[h].items = buffer + offset;
        queues[h].head = queues[h].tail = 0;
        offset += histogram[h];
    }
    return true;
}

void HierarchicalQueue::release()
{
    std::free(buffer);
    buffer = nullptr;
    for (Queue &q : queues)
        q = Queue();
}
