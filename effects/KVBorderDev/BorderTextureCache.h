#pragma once

#include "BorderTextureSet.h"

#include <list>
#include <utility>

// Texture sets by border type, each read from disk once; the least recently used set goes
// when more than `capacity` types have been used.
class BorderTextureCache
{
public:
    explicit BorderTextureCache(int capacity = 6) : m_capacity(capacity) {}

    const BorderTextureSet &get(int type);
    int size() const { return int(m_sets.size()); }

private:
    int m_capacity;
    std::list<std::pair<int, BorderTextureSet>> m_sets; // most recent first
};
