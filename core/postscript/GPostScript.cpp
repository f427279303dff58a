#include "GPostScript.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GPostScript)

GPostScript::GPostScript() = default;

GPostScript::GPostScript(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                         const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                         std::int32_t proxyMode)
    : GPrinterBackEnd(name, defaultState, configuration, key, addOnListKey, proxyKind, proxyMode)
{
}

GPostScript::GPostScript(const GPostScript& other) = default;

GPostScript& GPostScript::operator=(const GPostScript& other)
{
    return assignFrom(other);
}

GPostScript::~GPostScript() = default;

// ---- Peripheral ----------------------------------------------------------------------

std::int16_t GPostScript::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPostScript(this) : 0;
}
