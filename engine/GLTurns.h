#pragma once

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
    // turns are taken. Later calls do nothing. KV_GL_TURNS=0 switches them off (benchmarks).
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
    static void drawInBands(int width, int height, const std::function<void()> &draw);
    // Finishes the current context's queued work (with turns there is none outside a turn).
    static void finish();
    // Turns the calling thread holds (0 when none).
    static int depth();
    // How many turns have ended since start (tests).
    static long long turnsTaken();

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
