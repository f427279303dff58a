#include "GNullCommand.h"

#include "GPeripheral.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GNullCommand)

GNullCommand::GNullCommand() = default;

GNullCommand::GNullCommand(const std::uint32_t& key) : GCommand(key) {}

GNullCommand::GNullCommand(GObject* state, const std::uint32_t& key) : GCommand(state, key) {}

GNullCommand::GNullCommand(const GNullCommand& other) = default;

GNullCommand& GNullCommand::operator=(const GNullCommand& other)
{
    GCommand::operator=(other);
    return *this;
}

GNullCommand::~GNullCommand() = default;

std::uint32_t GNullCommand::binaryStoreSize() const
{
    return GCommand::binaryStoreSize() + 4;
}

void GNullCommand::saveGuts(RWvostream& s) const
{
    GCommand::saveGuts(s);
    gstored::put(s, version());
}

void GNullCommand::saveGuts(RWFile& f) const
{
    GCommand::saveGuts(f);
    gstored::put(f, version());
}

void GNullCommand::restoreGuts(RWvistream& s)
{
    GCommand::restoreGuts(s);
    (void)acceptVersion(s, version(), OnFailedRead::refuse);
}

void GNullCommand::restoreGuts(RWFile& f)
{
    GCommand::restoreGuts(f);
    (void)acceptVersion(f, version(), OnFailedRead::refuse);
}

int GNullCommand::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other && other->isA() == isA() && GCommand::equalTo(other) ? 1 : 0;
}

std::int16_t GNullCommand::accept(GPeripheral*)
{
    return 0;
}
