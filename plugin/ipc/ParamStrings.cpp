#include "ParamStrings.h"

#include <cstring>

void ParamStrings::reset()
{
    for (auto &s : slots)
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
    const void *end = std::memchr(slots[i], 0, kMaxText);
    const std::size_t n = end ? static_cast<const char *>(end) - slots[i] : kMaxText;
    return std::string(slots[i], n);
}

void ParamStrings::setSlot(int i, const char *text, std::size_t len)
{
    if (i < 0 || i >= kSlots)
        return;
    if (len > static_cast<std::size_t>(kMaxText))
        len = kMaxText;
    if (len)
        std::memcpy(slots[i], text, len);
    slots[i][len] = 0;
}

void ParamStrings::sanitize()
{
    count = validCount();
    for (auto &s : slots)
        s[kMaxText] = 0;
}
