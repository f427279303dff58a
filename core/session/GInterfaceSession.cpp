#include "GInterfaceSession.h"

#include "GPrinterLanguage.h"

// The virtual base is built by the most-derived class whatever the flag
// says; the flag is kept for callers that pass it.
GInterfaceSession::GInterfaceSession(std::int32_t) {}

GInterfaceSession::~GInterfaceSession() = default;

GRenderSession* GInterfaceSession::renderSession()
{
    return nullptr;
}

GInterfaceSession* GInterfaceSession::interfaceSession()
{
    return this;
}

void GInterfaceSession::rebind(const GPrinterKey* key)
{
    GDriverInstance::rebind(key);
}

void GInterfaceSession::onRelease() {}

std::int32_t GInterfaceSession::containsReservedCharacter(const RWCString& text)
{
    auto* language = dynamic_cast<GPrinterLanguage*>(printerLanguage());
    return language != nullptr && language->acceptsFontSelection(text) != 0 ? 1 : 0;
}
