#pragma once

#include "CRegEntry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct KvRegRootKey *HKEY;
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

enum : uint32_t {
    KEY_QUERY_VALUE = 0x0001,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_WOW64_32KEY = 0x0200,
};

// One open key of the machine-wide settings store, with its values cached as CRegEntry
// objects. The store is a text file ("KV_REGISTRY_FILE" overrides its fixed path) of
// sections "[key path]" holding lines @="text", "name"="text", "name"=dword:hex,
// "name"=hex:bytes and "name"=multi:"a","b". Linux has one view of it for 32- and 64-bit.
class CRegistry
{
public:
    enum Flags { CreateKey = 1, AutoOpenClose = 2, ReadBeforeGet = 4, Loading = 8 };

    explicit CRegistry(int flags = 0);
    virtual ~CRegistry();

    // Opens the key and, unless deferred, loads its values. False when it cannot be opened.
    bool Open(const char *keyPath, HKEY root, uint32_t access = KEY_QUERY_VALUE, bool deferLoad = false);
    bool Refresh();
    void Close();
    bool isOpen() const { return m_open; }

    // The entry of that value name (case-insensitive); a new empty entry when there is none.
    CRegEntry &operator[](const char *valueName);
    std::size_t count() const { return m_entries.size(); }

    static std::string storePath();

private:
    bool m_open = false;
    int m_flags;
    HKEY m_root = nullptr;
    std::string m_path;
    std::vector<std::unique_ptr<CRegEntry>> m_entries;
    std::vector<std::string> m_lines; // value lines of the open key
};
