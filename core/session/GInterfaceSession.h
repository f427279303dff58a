#pragma once
// The interface-side object of a printer: the driver instance under the
// printer-interface module's UI object, adding nothing of its own. The
// driver instance is a virtual base; a class deriving further constructs
// it itself (pass mostDerived 0 then).

#include "GDriverInstance.h"
#include "RWCString.h"

class GInterfaceSession : public virtual GDriverInstance {
public:
    explicit GInterfaceSession(std::int32_t mostDerived = 1);
    ~GInterfaceSession() override;

    GRenderSession* renderSession() override;
    GInterfaceSession* interfaceSession() override;
    void rebind(const GPrinterKey* key) override;
    void onRelease() override;

    /// Whether `text` holds a character the printer's language reserves
    /// ("!" for PCL XL, ESC for PCL 5e); 0 without a language.
    std::int32_t containsReservedCharacter(const RWCString& text);
};
