/*
 * Copies error text into and out of the block's fixed array, cutting at 257 bytes and accepting
 * null.
 */
#include "IpcParamBlock.h"

#include <cstring>

void IpcParamBlock::setErrorText(const char *text)
{
    const std::size_t n = text ? strnlen(text, kErrorTextSize - 1) : 0;
    if (n)
        std::memcpy(errorText, text, n);
    errorText[n] = 0;
}

std::string IpcParamBlock::error() const
{
    return std::string(errorText, strnlen(errorText, kErrorTextSize - 1));
}
