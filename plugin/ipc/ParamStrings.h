#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Parameter strings exchanged with the host: 100 texts of 100 bytes (99 text bytes plus
// the terminating zero) and the number of texts in use.
struct ParamStrings
{
    static constexpr int kSlots = 100;
    static constexpr int kSlotSize = 100;
    static constexpr int kMaxText = kSlotSize - 1;

    char texts[kSlots][kSlotSize];
    int32_t count;

    // Empties every slot and sets the count to 0.
    void reset();
    // The count clamped to 0..100.
    int validCount() const;
    // Slot text up to its terminator or 99 bytes; empty for an index out of range.
    std::string slot(int i) const;
    // Stores at most 99 bytes of text, always terminated; ignores an index out of range.
    void setSlot(int i, const char *text, std::size_t len);
    void setSlot(int i, const std::string &text) { setSlot(i, text.data(), text.size()); }
    // Clamps the count and terminates every slot, for strings that came from a peer.
    void sanitize();
};

static_assert(sizeof(ParamStrings) == 10004, "ParamStrings must be 10004 bytes");
static_assert(offsetof(ParamStrings, count) == 10000, "count at 10000");
