#include "KvX11.h"

#include <dlfcn.h>

const KvX11 *KvX11::library()
{
    static KvX11 lib;
    static const bool loaded = lib.load();
    return loaded ? &lib : nullptr;
}

bool KvX11::load()
{
    // Kept loaded for the life of the host: Xlib leaves handlers and atoms behind.
    void *handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    bool all = true;
#define KV_X11_RESOLVE(name)                                                                                   \
    name = reinterpret_cast<decltype(name)>(dlsym(handle, #name));                                             \
    all = all && name != nullptr;
    KV_X11_FUNCTIONS(KV_X11_RESOLVE)
#undef KV_X11_RESOLVE
    return all;
}
