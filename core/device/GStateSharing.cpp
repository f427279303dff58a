/*
 * Gives a chain and its children one common pair of state and default state. The children are
 * collected, their states and the chain's own are merged into two new GStates, and only then is
 * the pair handed out. The merging has to be complete by that point, because setState and
 * setDefaultState replace the very states the merge reads.
 */
#include "GStateSharing.h"

#include "GCountedPtr.h"
#include "GPeripheralComposite.h"
#include "GSettingKeys.h"
#include "GState.h"

#include <vector>

void GStateSharing::shareMergedStates(GPeripheralComposite& chain)
{
    std::vector<GPeripheral*> children;
    for (std::uint32_t i = 0; GPeripheral* child = chain.childAt(i); ++i)
        children.push_back(child);

    // Counted while they are built: merge shares members, never copies them.
    GCountedPtr state(new GState(SettingKey::peripheralState));
    GCountedPtr defaultState(new GState(SettingKey::peripheralState));
    auto* merged = static_cast<GState*>(state.get());
    auto* mergedDefault = static_cast<GState*>(defaultState.get());
    if (auto* own = dynamic_cast<GAttribute*>(chain.ownState()))
        merged->merge(own);
    if (auto* own = dynamic_cast<GAttribute*>(chain.ownDefaultState()))
        mergedDefault->merge(own);
    for (GPeripheral* child : children) {
        if (GState* d = child->defaultState(); d && d != mergedDefault)
            mergedDefault->merge(d);
        if (GState* s = child->state(); s && s != merged)
            merged->merge(s);
    }

    GPeripheral& peripheral = chain;
    // The qualified calls run GPeripheral's own versions on the chain and bypass any override in
    // the composite; the children are served by the loop below.
    peripheral.GPeripheral::setState(merged);
    peripheral.GPeripheral::setDefaultState(mergedDefault);
    for (GPeripheral* child : children) {
        child->setDefaultState(mergedDefault);
        child->setState(merged);
    }
    peripheral.GPeripheral::configurationChanged(&chain);
}
