/*
 * Holds the plug-in's fixed description as constant data and hands out its address through one
 * exported function. The property list differs between 64-bit and 32-bit builds.
 */
#include "HostInterface.h"

namespace {

// The code 'qz20' and the id beginning 893a93da occur here and again in kResources, so a change to
// one place must be made in both.
const KvPluginProperty kProperties[] = {
    {"kind", "8BFM"},
    {"name", "Korvane Auralo..."},
    {"catg", "Korvane Labs"},
    {"vers", "0x00040000"},
#if defined(__x86_64__) || defined(_LP64)
    {"8664", "PluginMain"},
#else
    {"wx86", "PluginMain"},
#endif
    {"mode", "10000000"},
    {"hstm", "0 qz20 qz20 16000 893a93da-830a-8124-121c-b1f6102e5974"},
    {"enbl", "in (PSHOP_ImageMode, RGBMode, RGB48Mode)"},
#if defined(__x86_64__) || defined(_LP64)
    {"ms32", "1000000 1000000"},
#endif
    {"flly", "80000000"},
};

const KvPluginResources kResources = {
    kProperties,
    static_cast<int>(sizeof(kProperties) / sizeof(kProperties[0])),
    "Korvane Labs",
    0x717A3230, // 'qz20'
    "Korvane Auralo",
    "Korvane Auralo - Light that flows through your photographs.",
    "893a93da-830a-8124-121c-b1f6102e5974",
    "Korvane Auralo\nFilter plug-in of Korvane Labs.\nCopyright Korvane Labs. All rights reserved.",
    "Korvane Labs Plugin",
    {"You are using a Korvane Labs plug-in.",
     "To return back to Photoshop, go to the plug-in and click \"O.K.\" or \"Cancel\""},
};

} // namespace

KV_EXPORT const KvPluginResources *KvGetPluginResources(void)
{
    // Points to constant static storage, so the caller must not free it.
    return &kResources;
}
