#pragma once

// Process-wide unique id of an image payload: 1..2147483647, then 1 again.
class TUid
{
public:
    TUid();
    virtual ~TUid() = default;

    int get() const { return m_uid; }

    // Sets the value the next TUid takes (diagnostics and tests).
    static void setNext(int next);

private:
    int m_uid;
};
