// The add-on peripheral and the two generic entry points of the test add-on
// library.

#include "AddOnProbe.h"
#include "GCommand.h"
#include "GPeripheral.h"
#include "GPeripheralProxy.h"

#include <cstdint>

namespace {

class TestAddOnPeripheral : public GPeripheral {
public:
    static constexpr RWClassID testClassId = 0x7E03;

    TestAddOnPeripheral() = default;
    TestAddOnPeripheral(const TestAddOnPeripheral& other) : GPeripheral(other)
    {
        // Copies have their own counter because they bypass the create entry; live() needs both to
        // balance destroyed.
        ++drvtest::addOnProbe().copied;
    }

    RWCollectable* newSpecies() const override { return new TestAddOnPeripheral; }
    RWCollectable* copy() const override { return new TestAddOnPeripheral(*this); }
    RWClassID isA() const override { return testClassId; }
    std::uint32_t effectFlags() const override { return 0; }

    GCommand* process(GCommand* command) override
    {
        ++drvtest::addOnProbe().processed;
        // Counting is the only addition; the command then takes the base class's path.
        return GPeripheral::process(command);
    }
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) std::uintptr_t _C_GENERIC_ADDON(const void* block)
{
    const auto* arguments = static_cast<const GPeripheralProxy::CreateArguments*>(block);
    // An unexpected block is only counted: the add-on is made all the same, so a test sees the bad
    // call in the counter and still gets an object.
    if (!arguments || arguments->first != 0 || arguments->second != 0)
        ++drvtest::addOnProbe().badArguments;
    ++drvtest::addOnProbe().created;
    // The cast to GPeripheral comes before the one to an integer, so the number is the address of
    // the base part.
    return reinterpret_cast<std::uintptr_t>(static_cast<GPeripheral*>(new TestAddOnPeripheral));
}

__attribute__((visibility("default"))) std::uintptr_t _D_GENERIC_ADDON(const void* block)
{
    const auto* arguments = static_cast<const GPeripheralProxy::DestroyArguments*>(block);
    // A null add-on is refused and leaves destroyed alone, so live() drops only for add-ons really
    // deleted.
    if (!arguments || !arguments->addOn) {
        ++drvtest::addOnProbe().badArguments;
        return 0;
    }
    delete arguments->addOn;
    ++drvtest::addOnProbe().destroyed;
    return 0;
}

} // extern "C"
