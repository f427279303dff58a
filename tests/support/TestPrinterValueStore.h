#pragma once
// The platform's PrinterValueStore under the name the tests use.

#include "PrinterValueStore.h"

namespace drvtest {

using TestPrinterValueStore = qvplatform::PrinterValueStore;

} // namespace drvtest
