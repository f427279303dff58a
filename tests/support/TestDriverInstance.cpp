/*
 * Answers the driver's questions about its printer from names and settings that a test supplies.
 */
#include "TestDriverInstance.h"

#include "GAttributeComposite.h"

namespace drvtest {

TestDriverInstance::TestDriverInstance() = default;
TestDriverInstance::~TestDriverInstance() = default;

void TestDriverInstance::setNames(const RWWString& printer, const RWWString& driver, const RWWString& port)
{
    printerName_ = printer;
    driverName_ = driver;
    portName_ = port;
}

void TestDriverInstance::setStoredSettings(GAttributeComposite* settings)
{
    // Deletes the settings adopted before, so the caller must not keep using them.
    stored_.reset(settings);
}

GAttributeComposite* TestDriverInstance::createDefaultSettings()
{
    return new GAttributeComposite(246);
}

GAttributeComposite* TestDriverInstance::loadPrinterSettings()
{
    // Counted even when there is nothing to copy and the answer is null.
    ++settingsLoads_;
    return stored_ ? static_cast<GAttributeComposite*>(stored_->deepCopy()) : nullptr;
}

} // namespace drvtest
