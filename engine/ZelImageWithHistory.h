/*
 * Adds undo and redo to the held image with two indexes that keep -1 <= m_cur <= m_top < Slots,
 * both -1 when the history is empty. Setting an output records nothing, so push has to be called
 * before the change.
 */
#pragma once

#include "ZelImage.h"

#include <array>

// ZelImage with a seven-step undo and redo history of outputs.
class ZelImageWithHistory : public ZelImage
{
    Q_OBJECT
    Q_PROPERTY(bool canBackward READ canBackward NOTIFY canBackwardChanged)
    Q_PROPERTY(bool canForward READ canForward NOTIFY canForwardChanged)

public:
    static constexpr int Slots = 7;

    explicit ZelImageWithHistory(QObject *parent = nullptr);
    ~ZelImageWithHistory() override;

    bool canBackward() const { return m_cur >= 0; }
    bool canForward() const { return m_cur < m_top; }
    int top() const { return m_top; }
    int cur() const { return m_cur; }
    // There is no range check: i must be within 0..Slots - 1, and slots above m_top hold
    // default-constructed images.
    ESTImage slot(int i) const { return m_history[size_t(i)]; }

signals:
    void canBackwardChanged(bool arg);
    void canForwardChanged(bool arg);

public slots:
    void _clean() override;
    void push();
    void backward();
    void forward();

private:
    void swapWithSlot(int i);
    void emitFlags(bool oldBackward, bool oldForward);

    int m_top = -1;
    int m_cur = -1;
    std::array<ESTImage, Slots> m_history;
};
