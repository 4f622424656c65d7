/*
 * Implements undo and redo by swapping the output with array slots: those up to m_cur hold earlier
 * images, those after it up to m_top later ones. push saves the output before a change. For
 * example, push with A, then output B: backward shows A and leaves B in slot 0, and forward swaps
 * them back.
 */
#include "ZelImageWithHistory.h"
#include "KvLog.h"

#include <QDebug>

ZelImageWithHistory::ZelImageWithHistory(QObject *parent) : ZelImage(parent) {}

ZelImageWithHistory::~ZelImageWithHistory() = default;

void ZelImageWithHistory::emitFlags(bool oldBackward, bool oldForward)
{
    if (canBackward() != oldBackward)
        emit canBackwardChanged(canBackward());
    if (canForward() != oldForward)
        emit canForwardChanged(canForward());
}

void ZelImageWithHistory::swapWithSlot(int i)
{
    ESTImage stored = m_history[size_t(i)];
    m_history[size_t(i)] = output();
    setOutput(stored);
}

void ZelImageWithHistory::push()
{
    const bool b = canBackward(), f = canForward();
    // When all seven slots are in use, the oldest image is dropped and the rest move down one.
    if (m_cur >= Slots - 1) {
        for (int i = 1; i < Slots; ++i)
            m_history[size_t(i - 1)] = m_history[size_t(i)];
        m_cur = Slots - 1;
    } else {
        ++m_cur;
    }
    m_history[size_t(m_cur)] = output();
    // A push ends the redo branch; clearing the later slots also lets go of their images.
    m_top = m_cur;
    for (int i = m_cur + 1; i < Slots; ++i)
        m_history[size_t(i)] = ESTImage();
    emitFlags(b, f);
}

void ZelImageWithHistory::backward()
{
    const bool b = canBackward(), f = canForward();
    if (m_cur >= 0) {
        // Undo swaps before moving m_cur, while redo moves first, because its image is in the slot
        // after m_cur.
        swapWithSlot(m_cur);
        --m_cur;
    }
    emitFlags(b, f);
}

void ZelImageWithHistory::forward()
{
    const bool b = canBackward(), f = canForward();
    if (m_cur < m_top) {
        ++m_cur;
        swapWithSlot(m_cur);
    }
    emitFlags(b, f);
}

void ZelImageWithHistory::_clean()
{
    qCDebug(lcEngine) << "ZelImageWithHistory::_clean() - called";
    const bool b = canBackward(), f = canForward();
    for (auto &s : m_history)
        s = ESTImage();
    m_top = m_cur = -1;
    if (b)
        emit canBackwardChanged(false);
    if (f)
        emit canForwardChanged(false);
}
