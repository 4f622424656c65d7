/*
 * Keeps access to the fixed table of texts within bounds, even when its content came from
 * elsewhere.
 */
#include "ParamStrings.h"

#include <cstring>

void ParamStrings::reset()
{
    // Only the first byte of each text is cleared; older bytes remain behind it.
    for (auto &s : texts)
        s[0] = 0;
    count = 0;
}

int ParamStrings::validCount() const
{
    return count < 0 ? 0 : (count > kSlots ? kSlots : count);
}

std::string ParamStrings::slot(int i) const
{
    if (i < 0 || i >= kSlots)
        return std::string();
    // The search stops after 99 bytes, so a slot without a terminator is still read within its
    // bounds.
    const void *end = std::memchr(texts[i], 0, kMaxText);
    const std::size_t n = end ? static_cast<const char *>(end) - texts[i] : kMaxText;
    return std::string(texts[i], n);
}

void ParamStrings::setSlot(int i, const char *text, std::size_t len)
{
    if (i < 0 || i >= kSlots)
        return;
    if (len > static_cast<std::size_t>(kMaxText))
        len = kMaxText;
    if (len)
        std::memcpy(texts[i], text, len);
    texts[i][len] = 0;
}

void ParamStrings::sanitize()
{
    count = validCount();
    for (auto &s : texts)
        s[kMaxText] = 0;
}
