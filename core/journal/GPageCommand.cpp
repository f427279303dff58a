/*
 * Gives page commands their state: each constructor that builds from a state or a key passes
 * through pageState, so GCommand receives a non-null object keyed as page state. Later changes go
 * through setState, which also checks the kind.
 */
#include "GPageCommand.h"

#include "GSettingKeys.h"
#include "GState.h"
#include "GStoredFields.h"

namespace {

GObject* pageState(GObject* state)
{
    if (!state)
        return new GState(SettingKey::pageState);
    // The key is written into the caller's own object, not a copy, so every other holder of that
    // state sees the new key too.
    state->setKey(SettingKey::pageState);
    return state;
}

} // namespace

GPageCommand::GPageCommand() : GCommand(pageState(nullptr), 0) {}

GPageCommand::GPageCommand(const std::uint32_t& key) : GCommand(pageState(nullptr), key) {}

GPageCommand::GPageCommand(GObject* state, const std::uint32_t& key) : GCommand(pageState(state), key) {}

GPageCommand::GPageCommand(const GPageCommand& other) = default;

GPageCommand& GPageCommand::operator=(const GPageCommand& other)
{
    GCommand::operator=(other);
    return *this;
}

GPageCommand::~GPageCommand() = default;

std::uint32_t GPageCommand::binaryStoreSize() const
{
    return GCommand::binaryStoreSize() + 4;
}

template <typename Out> void GPageCommand::saveParts(Out& out) const
{
    GCommand::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GPageCommand::restoreParts(In& in)
{
    GCommand::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

GSTORED_FORM_DEFINE(GPageCommand)

int GPageCommand::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GPageCommand, id);
}

void GPageCommand::setState(GObject* state)
{
    // The required kind and the key go together, so an adopted state gets the same key as one
    // given at construction.
    adoptTypedState(state, GClassId::GState, SettingKey::pageState);
}
