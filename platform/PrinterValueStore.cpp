#include "PrinterValueStore.h"

namespace qvplatform {

PrinterValueStore::~PrinterValueStore() = default;

} // namespace qvplatform
