#include "PluginGlobals.h"

#include "CRegistry.h"
#include "IpcRunNames.h"
#include "KvPlatform.h"
#include "PlaneTransfer.h"
#include "ShMemSegment.h"
#include "Trace.h"

#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

#ifndef KV_DEFAULT_INSTALL_DIR
#define KV_DEFAULT_INSTALL_DIR "/opt/korvane-labs/korvane-auralo"
#endif

namespace {

constexpr const char *kInstallKey = "SOFTWARE\\Korvane Labs\\Korvane Auralo\\InstallPath";
constexpr const char *kProgramName = "kvauralo";
constexpr const char *kMarker = "Korvane_Auralo";
constexpr std::size_t kMaxPath = 255;

// Launch record held during the launch and the wait.
struct IpcProc
{
    uint32_t processId = 0;
};

IpcProc *gIPCProc = nullptr;

void freeIpcProc()
{
    delete gIPCProc;
    gIPCProc = nullptr;
    g.programPid = 0;
}

std::string installFolder()
{
    CRegistry reg(0);
    uint32_t access = KEY_QUERY_VALUE;
    if (sizeof(void *) == 4)
        access |= KEY_WOW64_32KEY;
    std::string folder;
    if (reg.Open(kInstallKey, HKEY_LOCAL_MACHINE, access, false)) {
        folder = static_cast<const char *>(reg[""]);
    } else {
        TraceText("PX-doStart()", "Error: cannot read install path registry");
        folder = KV_DEFAULT_INSTALL_DIR;
    }
    return folder + "/";
}

void sleepMs(unsigned ms)
{
    timespec ts{0, static_cast<long>(ms) * 1000000L};
    nanosleep(&ts, nullptr);
}

// Starts the program with the plug-in's environment and the run id set; the host's own
// environment is left as it is.
bool launchForRun(const std::string &appPath, const std::string &folder, const IpcRunNames &names, uint32_t &pid)
{
    const std::string key = std::string(IpcRunNames::kEnvVar) + "=";
    std::string entry = names.environmentEntry();
    std::vector<char *> env;
    for (char **e = environ; e && *e; ++e)
        if (std::strncmp(*e, key.c_str(), key.size()) != 0)
            env.push_back(*e);
    env.push_back(&entry[0]);
    env.push_back(nullptr);
    return KvPlatform::launch(appPath, folder, kMarker, pid, env.data());
}

void RunWaitDialog()
{
    const intptr_t owner = g.filterRecord->platformData ? g.filterRecord->platformData->hwnd : 0;
    KvPlatform::runDialog(DissolveProc, owner);
}

// Acts on a status other than 0; leaves the run (code 1) for anything but a cancel. A
// program error or crash is shown and reported to the host as a failure (show false: the
// failure has been shown already).
void HandleOutStatus(uint8_t status, const std::string &errorText, bool show = true)
{
    LockPluginHandles();
    WriteScriptParameters();
    if (status == KvIpc::kStatusCancelled) {
        ShowCannotProceed(nullptr);
        TraceText("PX-DoStart()", "User Cancelled");
        return;
    }
    std::string text;
    if (status == KvIpc::kStatusError)
        text = errorText.empty() ? "Error: unknown." : errorText;
    else if (status == KvIpc::kStatusPending)
        text = "Error: plug-in has crashed.";
    else
        text = "Error: unknown.";
    TraceText("PX-doStart()", text.c_str());
    if (show)
        ShowCannotProceed(text.c_str());
    throw 1;
}

enum class ReadBackLock { Held, ProgramEnded, TimedOut };

// Takes the parameter lock, retrying for at most the segment's lock bound; gives up at once
// when the program has ended and still holds it.
ReadBackLock lockParamsForReadBack(ShMemSegment<IpcParamBlock> &params)
{
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const int r = params.lock();
        if (r == 0)
            return ReadBackLock::Held;
        if (r < 0)
            return ReadBackLock::ProgramEnded;
        if (!IsMainProgramRunning())
            return params.lock() == 0 ? ReadBackLock::Held : ReadBackLock::ProgramEnded;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t elapsedMs =
            (static_cast<int64_t>(now.tv_sec) - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsedMs >= ShMemSegment<IpcParamBlock>::kLockWaitMs)
            return ReadBackLock::TimedOut;
        sleepMs(1);
    }
}

// The host's colour profile in a segment of its own (an empty one without a profile).
std::unique_ptr<ByteSegment> shareProfile(FilterRecord *fr, const IpcRunNames &names, IpcParamBlock *block)
{
    std::unique_ptr<ByteSegment> icc;
    if (fr->canUseICCProfiles && fr->iCCprofileData && fr->iCCprofileSize > 0) {
        icc.reset(new ByteSegment(names.icc(), static_cast<uint64_t>(fr->iCCprofileSize) + KvIpc::kIccPadding));
        const char *bytes = fr->handleProcs->lockProc(fr->iCCprofileData, false);
        block->profileLength = fr->iCCprofileSize;
        if (bytes)
            std::memcpy(icc->data(), bytes, static_cast<std::size_t>(fr->iCCprofileSize));
        else
            block->profileLength = 0;
        fr->handleProcs->unlockProc(fr->iCCprofileData);
    } else {
        icc.reset(new ByteSegment(names.icc(), KvIpc::kNoProfileBytes));
        block->profileLength = 0;
    }
    return icc;
}

// The strings, the mode (2: a recorded action plays with its dialog) and a pending status.
void fillRunParams(FilterRecord *fr, IpcParamBlock *block, bool showUI)
{
    if (g.params)
        std::memcpy(&block->strings, g.params, sizeof(ParamStrings));
    else
        block->strings.reset();
    block->strings.sanitize();

    block->mode = showUI ? 1 : 0;
    if (fr->propertyProcs && fr->propertyProcs->getPropertyProc) {
        intptr_t playing = 0;
        if (fr->propertyProcs->getPropertyProc(kPhotoshopSignature, propPlayingAction, 0, &playing, nullptr) ==
                noErr &&
            playing != 0 && showUI)
            block->mode = 2;
    }
    block->setStatus(KvIpc::kStatusPending);
    block->setErrorText("");
}

// The image's size and layout in the block; returns the bytes of one plane.
int64_t fillPlaneLayout(IpcParamBlock *block, int sampleBytes)
{
    const int64_t width = FilterWidth64();
    const int64_t height = FilterHeight64();
    if (width <= 0 || height <= 0)
        throw ShMemError::CreateFailed;
    const int64_t rowBytes = ((2 * width) / 16 + 1) * 16;
    const int64_t planeBytes = rowBytes * height + KvIpc::kPlanePadding;
    if (planeBytes > INT32_MAX)
        throw ShMemError::OutOfMemory;
    block->width = static_cast<int32_t>(width);
    block->height = static_cast<int32_t>(height);
    block->greyFlag = 0;
    block->bytesPerSample = sampleBytes;
    block->reserved = 0;
    block->rowBytes = static_cast<int32_t>(rowBytes);
    return planeBytes;
}

// Every sample of the three planes is written from the host, or the run stops before launch.
void readHostPlanes(const IpcRunNames &names, int64_t planeBytes, int32_t rowBytes,
                    std::unique_ptr<ByteSegment> (&planes)[3], PlaneIo (&planeIo)[3])
{
    for (int p = 0; p < 3; ++p)
        planes[p].reset(new ByteSegment(names.plane(p), static_cast<uint64_t>(planeBytes)));
    const bool selection = HasSelection();
    for (int p = 0; p < 3; ++p)
        planeIo[p] = PlaneIo(planes[p]->data(), planes[p]->fd());
    for (int p = 0; p < 3; ++p) {
        const bool read = selection ? ReadPlaneRect(p, planeIo[p], rowBytes) : ReadPlaneRows(p, planeIo[p], rowBytes);
        if (!read) {
            // A plane the host did not deliver.
            TraceInt("PX-doStart() - Error: readInData failure, plane", p);
            ShowCannotProceed("Error: readInData failure.");
            throw 1;
        }
    }
}

// Starts the program from its install folder; false (shown) when it could not be started.
bool launchProgram(const IpcRunNames &names)
{
    const std::string folder = installFolder();
    const std::string appPath = folder + kProgramName;
    TraceText("PX-doStart(), App Path", appPath.c_str());

    TraceText("PX-Create IPC", "begin");
    gIPCProc = new IpcProc();
    TracePtr("PX-Create IPC - end, gIPCProc", gIPCProc);

    TraceText("PX-Launch GUI", "begin");
    bool started = false;
    if (folder.size() <= kMaxPath && appPath.size() <= kMaxPath)
        started = launchForRun(appPath, folder, names, gIPCProc->processId);
    if (started) {
        g.programPid = gIPCProc->processId;
    } else {
        freeIpcProc();
        TraceText("PX-doStart()", "Error: launch plug-in failure");
        ShowCannotProceed("Error: launch plug-in failure.");
    }
    TraceText("PX-Launch GUI", "end");
    return started;
}

// Applied: the planes and the strings go back to the host. Otherwise the status is acted on.
void takeResult(ShMemSegment<IpcParamBlock> &paramsShMem, IpcParamBlock *block, PlaneIo (&planeIo)[3], bool started)
{
    const uint8_t status = block->status();
    TraceInt("PX-IPC OutStatus", status);

    if (status == KvIpc::kStatusApplied) {
        // The strings follow the status under the parameter lock; a program that keeps the
        // lock past the bound while it runs on is treated as crashed and nothing is applied.
        const ReadBackLock lock = lockParamsForReadBack(paramsShMem);
        if (lock == ReadBackLock::TimedOut) {
            TraceText("PX-doStart()", "Error: parameter lock not released");
            HandleOutStatus(KvIpc::kStatusPending, std::string());
        }
        WritePlanes(planeIo[0], planeIo[1], planeIo[2], block->rowBytes);
        if (lock == ReadBackLock::Held) {
            ParamStrings back;
            std::memcpy(&back, &block->strings, sizeof(ParamStrings));
            back.sanitize();
            if (g.params)
                std::memcpy(g.params, &back, sizeof(ParamStrings));
            paramsShMem.unlock();
        }
    } else if (!started) {
        HandleOutStatus(status, block->error(), false);
    } else if (status == KvIpc::kStatusPending && IsMainProgramRunning()) {
        // Enter or Esc ended the wait while the program runs on: the user gave up the run.
        HandleOutStatus(KvIpc::kStatusCancelled, std::string());
    } else {
        HandleOutStatus(status, block->error());
    }
}

void runExchange(bool showUI)
{
    FilterRecord *fr = g.filterRecord;
    const int sampleBytes = SampleBytesForMode(fr->imageMode);

    // Names left by runs of this user whose host has ended go first; this run's are its own.
    IpcRunNames::removeDeadRuns();
    const IpcRunNames names = IpcRunNames::newRun();
    TraceText("PX-Create IPC Shared Memory for Parameters", "begin");
    ShMemSegment<IpcParamBlock> paramsShMem(names.param(), 1);
    TraceText("PX-Create IPC Shared Memory for Parameters", "end");
    IpcParamBlock *block = paramsShMem.data();
    if (!block) {
        ShowCannotProceed("Error: cannot create paramsShMem.");
        throw 1;
    }
    g.ipcBlock = block;
    struct ClearBlock
    {
        ~ClearBlock() { g.ipcBlock = nullptr; }
    } clearBlock;

    std::unique_ptr<ByteSegment> icc = shareProfile(fr, names, block);
    fillRunParams(fr, block, showUI);
    const int64_t planeBytes = fillPlaneLayout(block, sampleBytes);
    std::unique_ptr<ByteSegment> planes[3];
    PlaneIo planeIo[3];
    readHostPlanes(names, planeBytes, block->rowBytes, planes, planeIo);

    const bool started = launchProgram(names);
    if (started)
        RunWaitDialog();

    if (g.session)
        *g.session = 0;
    const uint32_t pid = g.programPid;
    freeIpcProc();
    g.programPid = pid; // kept for the read-back of the strings
    icc.reset();
    takeResult(paramsShMem, block, planeIo, started);
    g.programPid = 0;
    for (int p = 2; p >= 0; --p)
        planes[p].reset();
}

} // namespace

void ShowCannotProceed(const char *text)
{
    gResult() = userCanceledErr;
    const FilterRecord *fr = g.filterRecord;
    if (text)
        KvPlatform::messageBox(text, "Cannot Proceed", fr && fr->platformData ? fr->platformData->hwnd : 0);
}

bool IsMainProgramRunning()
{
    return KvPlatform::isProcessRunning(g.programPid);
}

void DoStart()
{
    TraceText("PX-DoStart()", "begin");
    if (SampleBytesForMode(g.filterRecord->imageMode) < 0) {
        gResult() = filterBadMode;
        return;
    }
    LockPluginHandles();
    if (gResult() != noErr)
        return;
    bool showUI = true;
    ReadScriptParameters(showUI);
    freeIpcProc();
    try {
        runExchange(showUI);
    } catch (const std::exception &e) {
        TraceText("PX-DoStart(), standard C/C++ exception", e.what());
        ShowCannotProceed("Error: C++ exception");
        freeIpcProc();
        return;
    } catch (int code) {
        TraceInt("PX-DoStart(), exception", code);
        freeIpcProc();
        if (code == 1)
            return;
        if (code == ShMemError::OutOfMemory || code == ShMemError::CreateFailed)
            ShowCannotProceed(KvIpc::kMemoryInUseText);
        else
            ShowCannotProceed("Error: please report this error to Korvane Labs.");
        return;
    }
    StopHostRects();
    g.filterRecord->advanceState();
    TraceText("PX-DoStart()", "end");
}

KV_EXPORT intptr_t DissolveProc(void *window, uint32_t message, uintptr_t wParam, intptr_t /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG:
        KvPlatform::placeDialog(window);
        KvPlatform::setTimer(window, 1, 150);
        return 0;
    case WM_COMMAND:
        if (wParam == IDOK || wParam == IDCANCEL)
            KvPlatform::endDialog(window, static_cast<intptr_t>(wParam));
        return 1;
    case WM_TIMER:
        if (wParam == 1) {
            const uint8_t status = g.ipcBlock ? g.ipcBlock->status() : KvIpc::kStatusPending;
            if (status != KvIpc::kStatusPending || !IsMainProgramRunning()) {
                KvPlatform::killTimer(window, 1);
                KvPlatform::endDialog(window, IDOK);
            }
        }
        return 1;
    default:
        return 0;
    }
}
