#pragma once
// The value store the test platform hands out (createValueStore): every
// operation goes to the platform's printer-value operations for one
// per-printer object. An object stored under a number lives under the
// number's decimal text ("42"), so it can be read back by either.

#include "GPrinterDataStore.h"

class GDriverInstance;
class GOSFactory;

namespace qvplatform {

// The product's store, bound to the test platform rather than to the one
// in force, so that a test's stores never reach another test's platform.
class PrinterValueStore : public GPrinterDataStore {
public:
    /// Neither `factory` nor `instance` is owned; the factory must outlive
    /// the store.
    PrinterValueStore(GOSFactory& factory, GDriverInstance* instance)
        : GPrinterDataStore(factory, instance)
    {
    }
    ~PrinterValueStore() override;
};

} // namespace qvplatform
