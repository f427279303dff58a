/*
 * Defines the value store's destructor out of line, with default behaviour.
 */
#include "TestPrinterValueStore.h"

namespace drvtest {

TestPrinterValueStore::~TestPrinterValueStore() = default;

} // namespace drvtest
