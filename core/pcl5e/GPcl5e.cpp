#include "GPcl5e.h"

#include "GPeripheral.h"

#include <string_view>

GOBJECT_DEFINE(GPcl5e)

GPcl5e::GPcl5e() = default;

GPcl5e::GPcl5e(const RWCString& name, GState* defaultState, GConfiguration* configuration,
               const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
               std::int32_t proxyMode)
    : GPrinterBackEnd(name, defaultState, configuration, key, addOnListKey, proxyKind, proxyMode)
{
}

GPcl5e::GPcl5e(const GPcl5e& other) = default;

GPcl5e& GPcl5e::operator=(const GPcl5e& other)
{
    return assignFrom(other);
}

GPcl5e::~GPcl5e() = default;

// ---- Peripheral ----------------------------------------------------------------------

std::int16_t GPcl5e::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPcl5e(this) : 0;
}

// ---- Printer-language operations -----------------------------------------------------

std::int32_t GPcl5e::acceptsFontSelection(const RWCString& text)
{
    return std::string_view(text.data(), text.length()).find("\x1b") != std::string_view::npos ? 1 : 0;
}
