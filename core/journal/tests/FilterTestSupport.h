#pragma once
// Builders shared by the page-filter tests: media, document and page
// commands, and a chain [filter, recorder] that shows what a filter lets
// through.

#include "GCommandRef.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GMedia.h"
#include "GObjectIterator.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPeripheral.h"
#include "GPeripheralComposite.h"
#include "GState.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "RecordingPeripheral.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace filtertest {

/// A medium keyed 259: size, printable size and origin in dots.
inline GMedia* medium(GPoint size, GPoint printable, GPoint origin, std::int16_t sizeCode = 1,
                      std::uint16_t dpi = 300, std::int32_t orientation = 0)
{
    return new GMedia("paper", size, printable, origin, orientation, sizeCode, dpi, dpi, 259);
}

/// Letter at 300 dpi with quarter-inch margins.
inline GMedia* letter()
{
    return medium(GPoint(2550, 3300), GPoint(2400, 3150), GPoint(75, 75));
}

/// A GState with `key` holding value attributes (key, value).
inline GState* stateWith(std::uint32_t key,
                         std::initializer_list<std::pair<std::uint32_t, std::int16_t>> values)
{
    auto* state = new GState(key);
    for (const auto& [k, v] : values)
        state->append(new GValueAttribute(v, k));
    return state;
}

/// Plays `command` through `peripheral` as a chain does, holding both ends.
inline GCommandRef play(GPeripheral& peripheral, GCommand* command)
{
    GCommandRef in(command);
    return GCommandRef(peripheral.process(in.get()));
}

/// The command visits in a recorder's log, without attribute visits.
inline std::vector<std::string> commandLog(const drvtest::RecordingPeripheral& recorder)
{
    static const std::set<std::string> commands = {
        "visitDocumentStart",      "visitDocumentEnd", "visitPageStart",        "visitPageEnd",
        "visitPassThroughCommand", "visitJobAbort",    "visitRectangleGraphic", "visitManualDuplexFirstHalf"};
    std::vector<std::string> out;
    for (const auto& v : recorder.visits())
        if (commands.count(v.operation))
            out.push_back(v.key ? v.operation + " " + std::to_string(v.key) : v.operation);
    return out;
}

/// The children of a command composite, in order (owned by it).
inline std::vector<GCommand*> childrenOf(const GCommand* composite)
{
    std::vector<GCommand*> out;
    std::unique_ptr<GObjectIterator> it(composite->newIterator());
    while (it && (*it)())
        out.push_back(dynamic_cast<GCommand*>(it->key()));
    return out;
}

/// The transform of a state (class id 103), or null.
inline const GTransformAttribute* transformOf(const GObject* state)
{
    return state ? dynamic_cast<const GTransformAttribute*>(state->findByClassId(103)) : nullptr;
}

/// A chain [filter, recorder]; the chain owns both.
struct Chain {
    GPeripheralComposite chain{"chain", nullptr, nullptr, 0, 0, 0, 2};
    drvtest::RecordingPeripheral* recorder = new drvtest::RecordingPeripheral(5u);
    explicit Chain(GPeripheral* filter)
    {
        chain.append(filter);
        chain.append(recorder);
    }
    GCommandRef play(GCommand* command) { return filtertest::play(chain, command); }
};

} // namespace filtertest
