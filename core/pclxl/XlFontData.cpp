/*
 * Answers symbol-set queries by handing the encoding id to symbolSetValueOf unchanged.
 */
#include "XlFontData.h"

#include "GSymbolSetValue.h"

std::uint16_t xlSymbolSetOf(std::int32_t encoding) noexcept
{
    return symbolSetValueOf(encoding);
}
