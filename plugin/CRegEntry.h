#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CRegistry;

// One cached value of an open registry key.
class CRegEntry
{
public:
    enum Type { None = 0, Text = 1, Binary = 3, Number = 4, TextList = 7 };
    static constexpr std::size_t kMaxBytes = 2048;

    CRegEntry(CRegistry *owner, const std::string &name);
    virtual ~CRegEntry();

    const std::string &name() const { return m_name; }
    Type type() const { return m_type; }

    // Values taken while loading the key.
    void loadText(const std::string &text);
    void loadNumber(uint32_t value);
    void loadBinary(const std::vector<uint8_t> &bytes);
    void loadTextList(const std::vector<std::string> &texts);

    // The value as text: the text, the bytes followed by a zero, the decimal digits of a
    // number, the texts of a list each with its zero; empty for no value.
    operator const char *();
    uint32_t number() const { return m_number; }
    const std::vector<uint8_t> &binary() const { return m_binary; }
    const std::vector<std::string> &textList() const { return m_list; }

private:
    std::string m_name;
    Type m_type = None;
    CRegistry *m_owner;
    bool m_set = false;
    bool m_stored = false;
    uint32_t m_number = 0;
    std::unique_ptr<char[]> m_text;
    std::vector<uint8_t> m_binary;
    std::vector<std::string> m_list;
};
