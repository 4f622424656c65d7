/*
 * Receives the host's calls in PluginMain, which stores the host's pointers in the global g and
 * dispatches on the selector. The handlers work on two host-owned handles, one for the settings
 * and one for the session value: they are created when missing, locked while a handler needs them,
 * and unlocked before control returns to the host. The rectangle functions hide whether the host
 * supplies a big-document record or just 16-bit rectangles, so other code can work in 32-bit
 * coordinates throughout.
 */
#include "PluginGlobals.h"

#include "KvPlatform.h"
#include "Trace.h"

#include <climits>
#include <string>

#ifndef KV_MAKER_WEB_ADDRESS
#define KV_MAKER_WEB_ADDRESS "http://www.korvanelabs.com"
#endif

PluginGlobals g;

namespace {

Rect toRect16(const VRect &r)
{
    // Clamps instead of truncating: 40000 becomes 32767, where a plain cast would wrap to -25536.
    auto c = [](int32 v) { return static_cast<int16>(v < SHRT_MIN ? SHRT_MIN : (v > SHRT_MAX ? SHRT_MAX : v)); };
    return Rect{c(r.top), c(r.left), c(r.bottom), c(r.right)};
}

Handle sessionHandle()
{
    // The host's data slot holds the handle as an integer; a slot of 0 gives null, which means no
    // session yet.
    return g.data ? reinterpret_cast<Handle>(*g.data) : nullptr;
}

// The host's browser suite, as the host publishes it.
constexpr const char *kBrowserSuite = "Photoshop Browser Suite";
constexpr int32 kBrowserSuiteVersion = 2;
// Laid over the function table that AcquireSuite returns, so the member's position and signature
// must match the host's.
struct BrowserSuite
{
    SPErr (*OpenURLInDefaultBrowser)(char *url);
};

// Button 4: the maker's web address, through the host's browser suite when it offers one.
void openMakerWebAddress(void *)
{
    // A writable array, because the suite function takes a plain char pointer.
    static char address[] = KV_MAKER_WEB_ADDRESS;
    if (!KvPlatform::isWebAddress(address))
        return;
    const void *suite = nullptr;
    if (g.basic && g.basic->AcquireSuite &&
        g.basic->AcquireSuite(kBrowserSuite, kBrowserSuiteVersion, &suite) == 0 && suite) {
        const auto *browser = static_cast<const BrowserSuite *>(suite);
        const bool opened = browser->OpenURLInDefaultBrowser && browser->OpenURLInDefaultBrowser(address) == 0;
        // A suite that was acquired is released whether or not the address opened, under the same
        // name and version. After a failure the system opener below gets its turn.
        if (g.basic->ReleaseSuite)
            g.basic->ReleaseSuite(kBrowserSuite, kBrowserSuiteVersion);
        if (opened)
            return;
    }
    KvPlatform::openWebAddress(address);
}

void showAbout(const AboutRecord *about)
{
    // String 16000: at most 255 characters.
    const std::string text = std::string(KvGetPluginResources()->aboutText).substr(0, 255);
    // During an About call g.filterRecord is null, so the owner window comes from the about
    // record; without one it is 0.
    const intptr_t owner = about && about->platformData ? about->platformData->hwnd : 0;
    KvPlatform::aboutBox(text.c_str(), "Korvane Auralo", KV_MAKER_WEB_ADDRESS, owner, openMakerWebAddress, nullptr);
}

} // namespace

VRect FilterRect32()
{
    const FilterRecord *fr = g.filterRecord;
    if (fr->bigDocumentData)
        return fr->bigDocumentData->filterRect32;
    return VRect{fr->filterRect.top, fr->filterRect.left, fr->filterRect.bottom, fr->filterRect.right};
}

int64_t FilterWidth64()
{
    const VRect r = FilterRect32();
    // Widened before subtracting: edges at -2000000000 and 2000000000 give 4000000000, which does
    // not fit in 32 bits.
    const int64_t w = static_cast<int64_t>(r.right) - r.left;
    return w > 0 ? w : 0;
}

int64_t FilterHeight64()
{
    const VRect r = FilterRect32();
    const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
    return h > 0 ? h : 0;
}

VPoint WholeSize32()
{
    const FilterRecord *fr = g.filterRecord;
    if (fr->bigDocumentData)
        return fr->bigDocumentData->wholeSize32;
    return VPoint{fr->wholeSize.v, fr->wholeSize.h};
}

void SetInRect(const VRect &r)
{
    // Writes to the same record that FilterRect32 reads from. Without the big-document record the
    // rectangle is clamped to 16 bits.
    if (g.filterRecord->bigDocumentData)
        g.filterRecord->bigDocumentData->inRect32 = r;
    else
        g.filterRecord->inRect = toRect16(r);
}

void SetOutRect(const VRect &r)
{
    if (g.filterRecord->bigDocumentData)
        g.filterRecord->bigDocumentData->outRect32 = r;
    else
        g.filterRecord->outRect = toRect16(r);
}

void SetMaskRect(const VRect &r)
{
    if (g.filterRecord->bigDocumentData)
        g.filterRecord->bigDocumentData->maskRect32 = r;
    else
        g.filterRecord->maskRect = toRect16(r);
}

// With all three rectangles empty, nothing more is requested from the host.
void StopHostRects()
{
    const VRect empty{0, 0, 0, 0};
    SetInRect(empty);
    SetOutRect(empty);
    SetMaskRect(empty);
}

void NewSettingsHandle()
{
    Handle h = g.filterRecord->handleProcs->newProc(sizeof(ParamStrings));
    // Stored even when null, so that a later call sees the handle as missing and tries again. The
    // new memory has no settings yet; they are filled in by ResetSettings once the handle is
    // locked.
    g.filterRecord->parameters = h;
    if (!h)
        gResult() = memFullErr;
}

void NewSessionHandle()
{
    HandleProcs *hp = g.filterRecord->handleProcs;
    Handle h = hp->newProc(sizeof(int32));
    if (!h) {
        gResult() = memFullErr;
        return;
    }
    hp->lockProc(h, false);
    hp->unlockProc(h);
    *g.data = reinterpret_cast<intptr_t>(h);
}

void LockPluginHandles()
{
    HandleProcs *hp = g.filterRecord->handleProcs;
    Handle params = g.filterRecord->parameters;
    Handle session = sessionHandle();
    // Both handles are needed. On this return and the next nothing has been locked and the
    // pointers in g are left unchanged.
    if (!params || !session) {
        gResult() = filterBadParameters;
        return;
    }
    // A handle too small for the strings is not ours.
    if (hp->getSizeProc && hp->getSizeProc(params) < static_cast<int32>(sizeof(ParamStrings))) {
        gResult() = filterBadParameters;
        return;
    }
    g.params = reinterpret_cast<ParamStrings *>(hp->lockProc(params, false));
    g.session = reinterpret_cast<int32 *>(hp->lockProc(session, false));
    if (!g.params || !g.session)
        gResult() = memFullErr;
}

// Works from the handles and not from the pointers in g, so it also runs after a lock that failed.
// The pointers are cleared because the host may move the memory once it is unlocked.
void UnlockPluginHandles()
{
    HandleProcs *hp = g.filterRecord ? g.filterRecord->handleProcs : nullptr;
    if (!hp)
        return;
    if (Handle session = sessionHandle())
        hp->unlockProc(session);
    if (g.filterRecord->parameters)
        hp->unlockProc(g.filterRecord->parameters);
    g.session = nullptr;
    g.params = nullptr;
}

void ResetSettings()
{
    if (g.params)
        g.params->reset();
}

void ResetSession()
{
    if (g.session)
        *g.session = 0;
}

// Creates the missing handles and, when that worked, locks them with fresh contents.
void CreateHandlesAndReset()
{
    if (!g.filterRecord->parameters)
        NewSettingsHandle();
    // The session handle is not attempted after a failed settings handle. This relies on the
    // host's result holding noErr on entry, as it is not cleared here.
    if (gResult() == noErr && !sessionHandle())
        NewSessionHandle();
    if (gResult() == noErr) {
        LockPluginHandles();
        // If locking failed before setting the pointers, both resets find null and do nothing.
        ResetSettings();
        ResetSession();
    }
}

void DoParameters()
{
    TraceInt("PX-DoParameters() - begin, imageMode", g.filterRecord->imageMode);
    CreateHandlesAndReset();
    TraceInt("PX-DoParameters() - end, gResult", gResult());
}

void DoPrepare()
{
    TraceText("PX-DoPrepare()", "begin");
    // Existing handles keep their contents. If either one is missing, the other is reset too, so
    // settings and session start out together.
    if (g.filterRecord->parameters && sessionHandle())
        LockPluginHandles();
    else
        CreateHandlesAndReset();
    // In 64 bits: the host's rectangle may span more than 2^31 in either direction.
    const int64_t n = FilterWidth64() * FilterHeight64();
    // maxSpace is lowered to two bytes per pixel but not raised: 1000 by 1000 pixels cap it at
    // 2000000.
    if (2 * n < g.filterRecord->maxSpace)
        g.filterRecord->maxSpace = static_cast<int32>(2 * n);
    // 50000 by 50000 pixels make 2500000000, which is held to INT32_MAX.
    g.filterRecord->bufferSpace = static_cast<int32>(n > INT32_MAX ? INT32_MAX : n);
    TraceInt("PX-DoPrepare() - end, image size", n);
}

void DoFinish()
{
    TraceText("PX-DoFinish()", "begin");
    // The handles were unlocked when the previous call ended, so they are locked again before the
    // script parameters are written.
    LockPluginHandles();
    WriteScriptParameters();
    TraceText("PX-DoFinish()", "end");
}

KV_EXPORT void PluginMain(int16 selector, void *filterRecord, intptr_t *data, int16 *result)
{
    // Cleared first so that an About call cannot find the record of an earlier call, which may be
    // gone by now.
    g.filterRecord = nullptr;
    g.data = data;
    g.result = result;
    TraceSession("PX-Entry Korvane Vistane");
    TraceText("PX-PluginMain()", "begin");
    if (selector == filterSelectorAbout) {
        // About passes a different record type, and null is accepted for it. The other selectors
        // need a valid FilterRecord, which is read at once.
        g.basic = filterRecord ? static_cast<AboutRecord *>(filterRecord)->sSPBasic : nullptr;
    } else {
        g.filterRecord = static_cast<FilterRecord *>(filterRecord);
        g.basic = g.filterRecord->sSPBasic;
        // Set on each call before a handler touches a rectangle, because the rectangle functions
        // use the 32-bit fields whenever this record exists.
        if (g.filterRecord->bigDocumentData)
            g.filterRecord->bigDocumentData->PluginUsing32BitCoordinates = 1;
    }
    TraceInt("PX-Selector", selector);
    switch (selector) {
    case filterSelectorAbout:
        showAbout(static_cast<const AboutRecord *>(filterRecord));
        break;
    case filterSelectorParameters:
        DoParameters();
        break;
    case filterSelectorPrepare:
        DoPrepare();
        break;
    case filterSelectorStart:
        DoStart();
        break;
    case filterSelectorContinue:
        StopHostRects();
        break;
    case filterSelectorFinish:
        DoFinish();
        break;
    default:
        break;
    }
    // Reached for unknown selectors as well. Handlers leave their handles locked and count on this
    // step.
    if (selector != filterSelectorAbout)
        UnlockPluginHandles();
    TraceText("PX-PluginMain()", "end");
}

// ctx is handed back on each poll of the wait dialog, so it must stay valid while the hook is set.
// A null hook turns polling off.
KV_EXPORT void KvSetDialogKeyHook(KvDialogKeyHook hook, void *ctx)
{
    KvPlatform::setDialogKeyHook(hook, ctx);
}

KV_EXPORT void KvSetMessageBoxHook(KvMessageBoxHook hook, void *ctx)
{
    KvPlatform::setMessageBoxHook(hook, ctx);
}
