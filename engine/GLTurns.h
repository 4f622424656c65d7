#pragma once

#include <QtGlobal>
#include <functional>

// Turns at a software OpenGL driver whose contexts race across threads. Mesa's llvmpipe and
// softpipe walk the queued work of every context of the process on each texture upload,
// read-back, draw or swap, while that context's own thread frees and refills it. The engine's
// worker and every Qt Quick render thread therefore take turns at such a driver under one
// process-wide first-come-first-served lock, and a turn that drew ends with glFinish, so no other
// thread ever sees queued work (outside turns a context has none). Other drivers take no turns.
//
// A turn is held by one thread; turns nest (only the outermost one locks and finishes).
class GLTurns
{
public:
    // Decides once, from the renderer of the context current on the calling thread, whether
    // turns are taken: the first thread to call it with a context decides, the engine's worker as
    // its context starts or a window's render thread before its first frame, whichever comes first
    // (every context of the process is on the same driver). Later calls do nothing. KV_GL_TURNS=0
    // switches them off (benchmarks).
    static void decide();
    // Whether turns are taken; false until decided.
    static bool active();
    // Whether a renderer string names a driver that needs turns.
    static bool rendererNeedsTurns(const char *renderer);

    // Starts a turn of the calling thread (waits for its place). draws: the turn may queue work
    // (draw, clear); a turn of uploads, read-backs and object changes only does not.
    static void begin(bool draws = true);
    // Ends the calling thread's turn: the outermost end of a turn that drew finishes the current
    // context's work (unless finish is false: the context is gone) and hands the driver to the next
    // thread waiting.
    static void end(bool finish = true);
    // Draws in turns: draw() covers the current viewport of width x height pixels. A large target
    // at a driver that takes turns is drawn in bands of rows (scissored), one turn each, sized so a
    // band takes a few tens of milliseconds: the window's frames come between bands.
    // A draw given up (the calling thread's give-up test turned true before a band) leaves the rest
    // of the target undrawn; its caller finds the same test true and drops the result.
    static void drawInBands(int width, int height, const std::function<void()> &draw);
    // Runs step(y, rows) over the rows of a width x height target in bands, one turn each, sized
    // like drawInBands's (one turn for all rows where no turns are taken or the target is small).
    // draws: the steps queue work (see begin); only such steps stop, before a band, when the give-up
    // test is true (false then): uploads and read-backs always finish.
    static bool inBands(int width, int height, bool draws, const std::function<void(int y, int rows)> &step);
    // The same over count units of work (rows, triangles), the first step firstStep units long.
    static bool inSteps(qint64 count, qint64 firstStep, bool draws,
                        const std::function<void(qint64 from, qint64 n)> &step);
    // The calling thread's give-up test, asked before each band that draws (the engine: its request
    // was cancelled); returns the test it replaces.
    static std::function<bool()> setGiveUp(std::function<bool()> giveUp);
    // Finishes the current context's queued work (with turns there is none outside a turn).
    static void finish();
    // Turns the calling thread holds (0 when none).
    static int depth();
    // How many turns have ended since start (tests).
    static long long turnsTaken();
    // How many bands (steps) of banded draws have been drawn since start (tests).
    static long long bandsDrawn();
    // The longest band so far, in milliseconds (benchmarks).
    static qint64 longestBandMs();

    // Turns through the driver: one turn for the lifetime of the object.
    class Turn
    {
    public:
        explicit Turn(bool draws = true) { GLTurns::begin(draws); }
        ~Turn() { GLTurns::end(); }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
    };
};
