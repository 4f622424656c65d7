/*
 * Searches a list kept in order of use, loads a missing set from disk and drops sets from the
 * back.
 */
#include "BorderTextureCache.h"

const BorderTextureSet &BorderTextureCache::get(int type)
{
    for (auto it = m_sets.begin(); it != m_sets.end(); ++it) {
        if (it->first == type) {
            // splice relinks the node without copying the set.
            m_sets.splice(m_sets.begin(), m_sets, it);
            return m_sets.front().second;
        }
    }
    m_sets.emplace_front(type, BorderTextureSet::fromFolder(BorderTextureSet::typeFolder(type)));
    while (int(m_sets.size()) > m_capacity)
        m_sets.pop_back();
    return m_sets.front().second;
}
