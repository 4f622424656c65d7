#pragma once

#include "HostInterface.h"
#include "IpcParamBlock.h"
#include "ParamStrings.h"

// Process-wide state of the plug-in; the host calls it on one thread, one call at a time.
struct PluginGlobals
{
    FilterRecord *filterRecord = nullptr;
    intptr_t *data = nullptr;
    int16 *result = nullptr;
    SPBasicSuite *basic = nullptr;
    ParamStrings *params = nullptr;  // parameters handle while locked
    int32 *session = nullptr;        // session handle while locked
    IpcParamBlock *ipcBlock = nullptr; // during Start
    uint32_t programPid = 0;         // during the wait of Start
};

extern PluginGlobals g;

inline int16 &gResult()
{
    static int16 dummy = 0;
    return g.result ? *g.result : dummy;
}

// Entry steps (PluginMain.cpp)
void LockPluginHandles();
void UnlockPluginHandles();
void NewSettingsHandle();
void NewSessionHandle();
void ResetSettings();
void ResetSession();
void StopHostRects();
void DoParameters();
void DoPrepare();
void DoFinish();

// Scripting parameters (ScriptParams.cpp)
int16 ReadScriptParameters(bool &showUI);
int16 WriteScriptParameters();

// Filter run (DoStart.cpp)
void DoStart();
void ShowCannotProceed(const char *text);
bool IsMainProgramRunning();

// Filter rectangle in 32-bit coordinates, from the big-document record when there is one.
VRect FilterRect32();
VPoint WholeSize32();
// Width and height of the filter rectangle in 64 bits, 0 for an empty or inverted one.
int64_t FilterWidth64();
int64_t FilterHeight64();
void SetInRect(const VRect &r);
void SetOutRect(const VRect &r);
void SetMaskRect(const VRect &r);
