#pragma once

#include "TImprocServer.h"

// Ends the engine's worker, if one was started, and joins it: a worker still inside the GL
// driver while the process tears its display down crashes there. As a guard, on every way out.
struct EngineStop
{
    ~EngineStop() { now(); }

    static void now()
    {
        if (TImprocServer *server = TImprocServer::instanceIfExists()) {
            server->requestExit();
            server->cleanup();
        }
    }
};
