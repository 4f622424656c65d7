/*
 * Hands out ids from one atomic counter, whose compare-exchange loop keeps threads from taking the
 * same value and wraps to 1, never 0.
 */
#include "TUid.h"

#include <atomic>
#include <climits>

namespace {
std::atomic<int> g_next{1};
}

TUid::TUid()
{
    int cur = g_next.load(std::memory_order_relaxed);
    int next;
    do {
        next = cur >= INT_MAX ? 1 : cur + 1;
    } while (!g_next.compare_exchange_weak(cur, next, std::memory_order_relaxed));
    m_uid = cur;
}

void TUid::setNext(int next)
{
    g_next.store(next < 1 ? 1 : next);
}
