#pragma once
// The most-derived platform services of the module: the Windows services
// plus what only this module knows, its GPrinterUI objects.

#include "GWinOSFactory.h"

/// The factory of this module: it also knows the module's GPrinterUI objects.
class GDriverUIOSFactory : public GWinOSFactory {
public:
    GDriverUIOSFactory();
    ~GDriverUIOSFactory() override;

    /// A new GPrinterUI from the key, as its interface session; null for a
    /// key of another kind or when it cannot be made.
    GInterfaceSession* createInterfaceSession(const GPrinterKey& key) override;
    /// The driver data file the spooler names for the instance's printer.
    RWWString dataFilePath(GDriverInstance* instance) override;
    /// The instance's GPrinterUI::printerHandle; null without one.
    HANDLE printerHandle(GDriverInstance* instance) override;
};

/// Makes the module's factory when there is none; a second call does nothing.
void createPlatformServices();
