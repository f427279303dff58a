#include "GZephrin.h"

#include "GPeripheral.h"

#include <string_view>

#include <array>

GOBJECT_DEFINE(GZephrin)

namespace {

constexpr std::array<std::int16_t, 16> ropTable = {204, 1,   2,   3,   84,  221, 86,  87,
                                                   168, 169, 170, 171, 252, 253, 252, 51};

} // namespace

GZephrin::GZephrin() = default;

GZephrin::GZephrin(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                   const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                   std::int32_t proxyMode)
    : GPrinterBackEnd(name, defaultState, configuration, key, addOnListKey, proxyKind, proxyMode)
{
}

GZephrin::GZephrin(const GZephrin& other) = default;

GZephrin& GZephrin::operator=(const GZephrin& other)
{
    return assignFrom(other);
}

GZephrin::~GZephrin() = default;

// ---- Peripheral ----------------------------------------------------------------------

std::int16_t GZephrin::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitZephrin(this) : 0;
}

// ---- Printer-language operations -----------------------------------------------------

std::int16_t GZephrin::ropFromMixMode(std::int16_t mixMode)
{
    return ropTable[static_cast<std::uint32_t>(mixMode - 1) & 15u];
}

std::int32_t GZephrin::acceptsFontSelection(const RWCString& text)
{
    return std::string_view(text.data(), text.length()).find("!") != std::string_view::npos ? 1 : 0;
}
