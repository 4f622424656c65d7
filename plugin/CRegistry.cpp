/*
 * Reads one section of a text settings file and caches its values as entries looked up without
 * regard to case. Open collects the section's lines, Refresh parses them into typed entries, and
 * operator[] finds or creates an entry for the parser and for callers alike. A line that does not
 * parse is skipped without failing the load. Close drops the collected lines but keeps the
 * entries, so loaded values stay readable.
 */
#include "CRegistry.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <strings.h>

#ifndef KV_REGISTRY_STORE
#define KV_REGISTRY_STORE "/etc/korvane-labs/registry"
#endif

namespace {

std::string trim(const std::string &s)
{
    // Dropping the carriage return lets files with Windows line ends match as well.
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return std::string();
    const std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Reads a quoted text at pos (\\ and \" escapes); false when it is not well formed.
bool readQuoted(const std::string &s, std::size_t &pos, std::string &out)
{
    if (pos >= s.size() || s[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '\\' && pos + 1 < s.size()) {
            // The character after a backslash is taken literally, whatever it is, so an escaped
            // quote does not end the text.
            out += s[++pos];
        } else if (c == '"') {
            // Leaves pos just past the closing quote, where callers look for '=' or ','.
            ++pos;
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

} // namespace

CRegistry::CRegistry(int flags) : m_flags(flags) {}

CRegistry::~CRegistry()
{
    Close();
}

std::string CRegistry::storePath()
{
    const char *env = std::getenv("KV_REGISTRY_FILE");
    // A variable that is set but empty counts as unset.
    return (env && *env) ? std::string(env) : std::string(KV_REGISTRY_STORE);
}

bool CRegistry::Open(const char *keyPath, HKEY root, uint32_t /*access*/, bool deferLoad)
{
    if (!deferLoad) {
        m_root = root;
        if (strcasecmp(m_path.c_str(), keyPath) != 0) {
            // Destroys the entries of the previous key, which ends any reference obtained from
            // operator[]. Reopening the same path keeps them.
            m_entries.clear();
            m_path = keyPath;
        }
    }
    Close();
    if (root != HKEY_LOCAL_MACHINE)
        return false;
    std::ifstream in(storePath());
    if (!in)
        return false;
    std::string line;
    bool inKey = false, found = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            inKey = strcasecmp(line.substr(1, line.size() - 2).c_str(), m_path.c_str()) == 0;
            // Stays true once the key was seen, even when other sections follow; lines of repeated
            // sections with the same path are all collected.
            found = found || inKey;
            continue;
        }
        if (inKey)
            m_lines.push_back(line);
    }
    if (!found)
        return false;
    m_open = true;
    return deferLoad ? true : Refresh();
}

void CRegistry::Close()
{
    m_open = false;
    m_lines.clear();
}

bool CRegistry::Refresh()
{
    if (!m_open)
        return false;
    const int saved = m_flags;
    m_flags |= Loading;
    for (const std::string &line : m_lines) {
        std::string name;
        std::size_t pos = 0;
        if (line[0] == '@') {
            // The name stays empty, so the unnamed value is the one read with reg[""].
            pos = 1;
        } else if (!readQuoted(line, pos, name)) {
            continue;
        }
        if (pos >= line.size() || line[pos] != '=' || name.size() >= 260)
            continue;
        const std::string v = line.substr(pos + 1);
        if (!v.empty() && v[0] == '"') {
            std::size_t p = 0;
            std::string text;
            if (readQuoted(v, p, text) && text.size() < CRegEntry::kMaxBytes)
                (*this)[name.c_str()].loadText(text);
        } else if (v.compare(0, 6, "dword:") == 0) {
            char *end = nullptr;
            const unsigned long n = std::strtoul(v.c_str() + 6, &end, 16);
            // Requires at least one character after the prefix and nothing left over after the
            // digits; dword:1F gives 31.
            if (end && *end == 0 && v.size() > 6 && n <= 0xFFFFFFFFul)
                (*this)[name.c_str()].loadNumber(static_cast<uint32_t>(n));
        } else if (v.compare(0, 4, "hex:") == 0) {
            std::vector<uint8_t> bytes;
            bool ok = true;
            for (std::size_t p = 4; p < v.size() && ok;) {
                char *end = nullptr;
                const unsigned long b = std::strtoul(v.c_str() + p, &end, 16);
                // When strtoul finds no digits, end stays at its start and the value is rejected.
                // hex:0a,ff gives the bytes 10 and 255.
                ok = end != v.c_str() + p && b <= 0xFF;
                bytes.push_back(static_cast<uint8_t>(b));
                p = end - v.c_str();
                if (p < v.size())
                    ok = ok && v[p++] == ',';
            }
            if (ok && bytes.size() <= CRegEntry::kMaxBytes)
                (*this)[name.c_str()].loadBinary(bytes);
        } else if (v.compare(0, 6, "multi:") == 0) {
            std::vector<std::string> texts;
            std::size_t p = 6, total = 0;
            bool ok = true;
            while (ok && p < v.size()) {
                std::string t;
                ok = readQuoted(v, p, t);
                // Counts each text with its zero, as CRegEntry lays them out: "a","bc" needs 2 + 3
                // = 5 bytes. The bound below therefore admits only lists that the text conversion
                // can return whole.
                total += t.size() + 1;
                texts.push_back(t);
                if (ok && p < v.size())
                    ok = v[p++] == ',';
            }
            if (ok && total < CRegEntry::kMaxBytes)
                (*this)[name.c_str()].loadTextList(texts);
        }
    }
    m_flags = saved;
    // With this flag the lines are gone after loading, so another Refresh returns false until the
    // key is opened again.
    if (m_flags & AutoOpenClose)
        Close();
    return true;
}

CRegEntry &CRegistry::operator[](const char *valueName)
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (strcasecmp((*it)->name().c_str(), valueName) == 0)
            return **it;
    // Even a plain lookup adds an entry and raises count(). Entries are held by pointer, so
    // references stay valid when the vector grows.
    m_entries.emplace_back(new CRegEntry(this, valueName));
    return *m_entries.back();
}
