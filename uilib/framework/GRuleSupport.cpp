/*
 * Gives the rules short reads and writes of document settings and UI-state values, each through an
 * accessor fetched anew from the session. A rule clears its message with resetMessage() and later
 * passes what it found to reportConflict(), which raises the state and stores the message.
 */
#include "GRuleSupport.h"

#include "GCapabilities.h"
#include "GConfiguration.h"
#include "GDriverInstance.h"
#include "GInterfaceSession.h"
#include "GPeripheral.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

namespace ruleSupport {

namespace {

// A missing entry at either level, or an entry 135 of another class, gives null, so the caller can
// try another configuration.
const GCapabilities* layoutCapabilities(const GObject* configuration)
{
    if (configuration == nullptr)
        return nullptr;
    const GObject* group = configuration->findByKey(112);
    if (group == nullptr)
        return nullptr;
    return dynamic_cast<const GCapabilities*>(group->findByKey(135));
}

} // namespace

std::int16_t settingValue(GSettingsSession& session, std::uint32_t key)
{
    std::int16_t value = 0;
    if (!session.settingsAccessor().getValue(key, value))
        return 0;
    return value;
}

std::int16_t uiStateValue(GSettingsSession& session, std::uint32_t key)
{
    std::int16_t value = 0;
    if (!session.uiStateAccessor().getValue(key, value))
        return 0;
    return value;
}

bool capabilityBit(GSettingsSession& session)
{
    const GCapabilities* bits = nullptr;
    if (GDriverInstance* host = session.host())
        if (GPeripheral* printer = host->printer())
            bits = layoutCapabilities(printer->configuration());
    // Without a printer (a session made before the printer is bound) the
    // model's own configuration answers.
    if (bits == nullptr)
        bits = layoutCapabilities(session.capabilities());
    // A set that was found but has bit 0 clear is a final answer; the fallback above is for a
    // missing set.
    return bits != nullptr && bits->test(0) != 0;
}

void resetMessage(GSettingsSession& session, std::uint32_t key)
{
    GSettingsAccessor uiState = session.uiStateAccessor();
    // Creates the value only when absent; the next line is what clears a message left from before.
    uiState.ensureValue(key, 0);
    uiState.setValue(key, 0);
}

void writeMessage(GSettingsSession& session, std::uint32_t key, std::int16_t message)
{
    session.uiStateAccessor().setValue(key, message);
}

void reportConflict(GConstraintRule& rule, std::uint32_t stateKey, std::uint32_t messageKey, std::int16_t message)
{
    if (message == 0)
        return;
    rule.raiseUIState(stateKey, 1);
    writeMessage(rule.session(), messageKey, message);
}

} // namespace ruleSupport
