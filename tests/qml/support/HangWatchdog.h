#pragma once

#include <QObject>

// Ends a test run whose GUI thread has stopped turning its event loop (a deadlock, or a wait
// that never ends outside any event loop) well before the run's timeout: it names the test
// function, prints the stacks of every thread (through gdb when it is at hand) and aborts.
class HangWatchdog : public QObject
{
    Q_OBJECT

public:
    // Starts watching the GUI thread; a beat is missed when no event loop ran for `seconds`.
    static void start(int seconds);

private:
    using QObject::QObject;
};
