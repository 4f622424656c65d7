#pragma once

#include <cstddef>
#include <cstdint>

// 256 FIFO queues of pixel indices, one per grey level, as slices of one buffer sized by the histogram.
class HierarchicalQueue
{
public:
    HierarchicalQueue() = default;
    ~HierarchicalQueue();
    HierarchicalQueue(const HierarchicalQueue &) = delete;
    HierarchicalQueue &operator=(const HierarchicalQueue &) = delete;

    // Level h gets histogram[h] slots; false when memory runs out.
    bool allocate(const uint32_t *histogram);
    void release();

    bool empty(int h) const { return queues[h].head == queues[h].tail; }
    void push(int h, int p) { queues[h].items[queues[h].tail++] = p; }
    int pop(int h) { return queues[h].items[queues[h].head++]; }

private:
    struct Queue
    {
        int *items = nullptr;
        uint32_t head = 0;
        uint32_t tail = 0;
    };
    Queue queues[256];
    int *buffer = nullptr;
};
