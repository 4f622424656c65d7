/*
 * Caches one value in the form it was loaded and renders it as text on request. Each load sets the
 * type that selects the field the text conversion reads. The conversion reuses one buffer owned by
 * the entry, so the next conversion overwrites the text returned before.
 */
#include "CRegEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CRegEntry::CRegEntry(CRegistry *owner, const std::string &name)
    : m_name(name.substr(0, kMaxBytes - 1)), m_owner(owner)
{
}

CRegEntry::~CRegEntry() = default;

void CRegEntry::loadText(const std::string &text)
{
    m_type = Text;
    m_list.clear();
    m_list.push_back(text.substr(0, kMaxBytes - 1));
    m_set = m_stored = true;
}

void CRegEntry::loadNumber(uint32_t value)
{
    m_type = Number;
    m_number = value;
    m_set = m_stored = true;
}

void CRegEntry::loadBinary(const std::vector<uint8_t> &bytes)
{
    m_type = Binary;
    m_binary = bytes;
    m_set = m_stored = true;
}

void CRegEntry::loadTextList(const std::vector<std::string> &texts)
{
    m_type = TextList;
    m_list = texts;
    m_set = m_stored = true;
}

CRegEntry::operator const char *()
{
    if (!m_text)
        m_text.reset(new char[kMaxBytes]);
    char *buf = m_text.get();
    // Zeroing first supplies the terminators, as no copy below reaches the last byte.
    std::memset(buf, 0, kMaxBytes);
    switch (m_type) {
    case Text:
        std::strncpy(buf, m_list.empty() ? "" : m_list[0].c_str(), kMaxBytes - 1);
        break;
    case Number:
        std::snprintf(buf, kMaxBytes, "%u", m_number);
        break;
    case Binary:
        std::memcpy(buf, m_binary.data(), std::min(m_binary.size(), kMaxBytes - 1));
        break;
    case TextList: {
        std::size_t at = 0;
        for (const std::string &s : m_list) {
            // Stops before a text that would leave no spare zero: at 2040, seven more bytes plus
            // their zero make 2048.
            if (at + s.size() + 1 >= kMaxBytes)
                break;
            std::memcpy(buf + at, s.data(), s.size());
            at += s.size() + 1;
        }
        break;
    }
    case None:
        break;
    }
    return buf;
}
