#pragma once
// The interface-side object of a printer: the driver instance under the
// printer-interface module's UI object, adding nothing of its own. The
// driver instance is a virtual base; a class deriving further constructs
// it itself (pass mostDerived 0 then).

#include "GDriverInstance.h"

class GInterfaceSession : public virtual GDriverInstance {
public:
    explicit GInterfaceSession(std::int32_t mostDerived = 1);
    ~GInterfaceSession() override;

    GRenderSession* renderSession() override;
    GInterfaceSession* interfaceSession() override;
    void rebind(const GPrinterKey* key) override;
    void onRelease() override;
};
