/*
 * Carries the filter's parameters between g.params and the host's scripting descriptor. Each text
 * slot has its own key, counted up from kKeyFirstSlot, and the number of texts in use goes under
 * kKeyCount. Reading consumes the descriptor and decides about the dialog; writing puts a new
 * descriptor in its place.
 */
#include "PluginGlobals.h"

#include "Trace.h"

#include <cstring>

namespace {
constexpr DescriptorKeyID kKeyCount = 0x666C7730;     // 'flw0'
constexpr DescriptorKeyID kKeyFirstSlot = 0x666C7731; // 'flw1'
}

// showUI changes only when the host supplied a descriptor, so the caller must set a default first.
int16 ReadScriptParameters(bool &showUI)
{
    TraceText("PX-ReadScriptParameters()", "begin");
    PIDescriptorParameters *dp = g.filterRecord->descriptorParameters;
    if (!dp) {
        TraceText("PX-ReadScriptParameters()", "return descParams == NULL");
        return noErr;
    }
    ReadDescriptorProcs *rp = dp->readDescriptorProcs;
    if (!rp) {
        TraceText("PX-ReadScriptParameters()", "return readProcs == NULL");
        return noErr;
    }
    OSErr err = noErr;
    if (dp->descriptor) {
        TraceText("PX-ReadScriptParameters()", "Reading param...");
        const DescriptorKeyID keys[] = {kKeyFirstSlot, 0};
        PIReadDescriptor token = rp->openReadDescriptorProc(dp->descriptor, keys);
        if (token) {
            DescriptorKeyID key = 0;
            DescType type = 0;
            int32 flags = 0;
            while (err == noErr && rp->getKeyProc(token, &key, &type, &flags)) {
                // The key's distance from the first one is the slot index: 0x666C7733 gives slot
                // 2. kKeyCount lies just below this range.
                if (key >= kKeyFirstSlot && key < kKeyFirstSlot + ParamStrings::kSlots) {
                    Str255 s;
                    // A Pascal string: s[0] is the length and the text starts at s + 1.
                    err = rp->getStringProc(token, &s);
                    if (err == noErr && g.params)
                        g.params->setSlot(static_cast<int>(key - kKeyFirstSlot), reinterpret_cast<const char *>(s + 1),
                                          s[0]);
                } else if (key == kKeyCount) {
                    int32 n = 0;
                    err = rp->getIntegerProc(token, &n);
                    if (err == noErr && g.params)
                        g.params->count = n;
                    // WriteScriptParameters() puts the count after the texts, so nothing of its
                    // own follows this key.
                    break;
                }
            }
            err = rp->closeReadDescriptorProc(token);
            // The count was stored as read, so it is brought into 0..100 here.
            if (g.params)
                g.params->sanitize();
        }
        g.filterRecord->handleProcs->disposeProc(dp->descriptor);
        // Cleared so that WriteScriptParameters() does not dispose of the same handle again.
        dp->descriptor = nullptr;
        showUI = dp->playInfo == plugInDialogDisplay;
    }
    TraceInt("PX-ReadScriptParameters() - return", err);
    return err;
}

int16 WriteScriptParameters()
{
    TraceText("PX-WriteScriptParameters()", "begin");
    PIDescriptorParameters *dp = g.filterRecord->descriptorParameters;
    if (!dp || !dp->writeDescriptorProcs || !g.params)
        return noErr;
    WriteDescriptorProcs *wp = dp->writeDescriptorProcs;
    PIWriteDescriptor token = wp->openWriteDescriptorProc();
    if (!token)
        return errMissingParameter;
    for (int i = 0; i < ParamStrings::kSlots; ++i) {
        Str255 s;
        // At most 99 bytes, so the length fits the single length byte.
        const std::size_t n = strnlen(g.params->texts[i], ParamStrings::kMaxText);
        s[0] = static_cast<uint8_t>(n);
        std::memcpy(s + 1, g.params->texts[i], n);
        wp->putStringProc(token, kKeyFirstSlot + i, s);
    }
    wp->putIntegerProc(token, kKeyCount, g.params->validCount());
    if (dp->descriptor)
        g.filterRecord->handleProcs->disposeProc(dp->descriptor);
    dp->descriptor = nullptr;
    wp->closeWriteDescriptorProc(token, &dp->descriptor);
    dp->recordInfo = plugInDialogOptional;
    TraceText("PX-WriteScriptParameters()", "written");
    return noErr;
}
