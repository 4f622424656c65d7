#pragma once

#include <cstddef>
#include <cstdint>

struct MaxTreeNode
{
    uint32_t parent;  // index in the node array; the root is its own parent
    uint32_t area;    // pixels of the node's region (at or above its level)
    uint8_t level;
    uint8_t output;   // value decided by the filter
};

// Max-tree of an 8-bit plane: per-pixel node index within its grey level, nodes grouped by level.
struct MaxTree
{
    static const uint32_t kNotReached = 0xFFFFFFFFu;
    static const uint32_t kQueued = 0xFFFFFFFEu;

    MaxTree() = default;
    virtual ~MaxTree();
    MaxTree(const MaxTree &) = delete;
    MaxTree &operator=(const MaxTree &) = delete;

    // Zero-filled tables for the given pixel count; false (and nothing held) when memory runs out.
    bool allocate(size_t pixels);

    uint32_t *status = nullptr;
    uint32_t *levelStart = nullptr;
    uint32_t *nodeCount = nullptr;
    MaxTreeNode *nodes = nullptr;
};
