#pragma once
// An interface session with nothing behind it: no settings and no printer
// key. Tests derive from it to count or answer what they need.

#include "GInterfaceSession.h"

namespace drvtest {

class TestInterfaceSession : public GInterfaceSession {
public:
    void loadApplicationFlags() override {}
    GAttributeComposite* createDefaultSettings() override { return nullptr; }
    GAttributeComposite* loadPrinterSettings() override { return nullptr; }
    GPrinterKey* makeKey() override { return nullptr; }
    GAttributeComposite* currentDocumentSettings() override { return nullptr; }
};

} // namespace drvtest
