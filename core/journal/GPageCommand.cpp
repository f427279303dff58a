#include "GPageCommand.h"

#include "GState.h"
#include "GStoredFields.h"

namespace {

GObject* pageState(GObject* state)
{
    if (!state)
        return new GState(GPageCommand::stateKey);
    state->setKey(GPageCommand::stateKey);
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

void GPageCommand::saveGuts(RWvostream& s) const
{
    GCommand::saveGuts(s);
    gstored::put(s, version());
}

void GPageCommand::saveGuts(RWFile& f) const
{
    GCommand::saveGuts(f);
    gstored::put(f, version());
}

void GPageCommand::restoreGuts(RWvistream& s)
{
    GCommand::restoreGuts(s);
    (void)acceptVersion(s, version(), OnFailedRead::refuse);
}

void GPageCommand::restoreGuts(RWFile& f)
{
    GCommand::restoreGuts(f);
    (void)acceptVersion(f, version(), OnFailedRead::refuse);
}

int GPageCommand::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GPageCommand, id);
}

void GPageCommand::setState(GObject* state)
{
    adoptTypedState(state, GClassId::GState, stateKey);
}
