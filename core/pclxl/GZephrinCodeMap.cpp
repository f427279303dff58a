/*
 * Moves the map to its next free code, jumping from 0x1FFF to 0x2100, and counts the free codes
 * down alongside.
 */
#include "GZephrinCodeMap.h"

void GZephrinCodeMap::clear()
{
    GCharCodeMap::clear();
    remaining_ = capacity;
}

void GZephrinCodeMap::nextCode()
{
    if (remaining_ > 0)
        --remaining_;
    const std::uint16_t current = next();
    if (current == 0xFFFF || current >= lastMappedCode)
        setNext(0xFFFF);
    else if (current == 8191)
        setNext(8448);
    else
        setNext(static_cast<std::uint16_t>(current + 1));
}
