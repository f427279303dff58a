#include "GPeripheral.h"

#include "GPeripheralComposite.h"

// Only a chain has children to put proxies in front of.

void GPeripheral::loadAddOns()
{
    if (auto* chain = dynamic_cast<GPeripheralComposite*>(this))
        chain->loadAddOns();
}

void GPeripheral::unloadAddOns()
{
    if (auto* chain = dynamic_cast<GPeripheralComposite*>(this))
        chain->unloadAddOns();
}
