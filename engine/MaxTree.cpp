/*
 * Allocates and frees the tables of a max-tree, two sized by pixel count and two with one entry
 * per grey level.
 */
#include "MaxTree.h"

#include <cstdlib>

MaxTree::~MaxTree()
{
    std::free(nodes);
    std::free(nodeCount);
    std::free(levelStart);
    std::free(status);
}

bool MaxTree::allocate(size_t pixels)
{
    // calloc may return null for zero items, which would look like a failure.
    const size_t n = pixels ? pixels : 1;
    nodes = static_cast<MaxTreeNode *>(std::calloc(n, sizeof(MaxTreeNode)));
    nodeCount = static_cast<uint32_t *>(std::calloc(256, sizeof(uint32_t)));
    levelStart = static_cast<uint32_t *>(std::calloc(256, sizeof(uint32_t)));
    status = static_cast<uint32_t *>(std::calloc(n, sizeof(uint32_t)));
    if (nodes && nodeCount && levelStart && status)
        return true;
    std::free(nodes);
    std::free(nodeCount);
    std::free(levelStart);
    std::free(status);
    // Cleared so that the destructor does not free them again.
    nodes = nullptr;
    nodeCount = levelStart = status = nullptr;
    return false;
}
