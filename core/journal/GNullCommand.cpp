/*
 * Defines a command whose whole content is its GCommand part, state included, followed by a
 * version word when stored. Since accept calls no visit method, the state is the only thing it can
 * bring to a peripheral.
 */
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

template <typename Out> void GNullCommand::saveParts(Out& out) const
{
    GCommand::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GNullCommand::restoreParts(In& in)
{
    // The command part comes first, as saveParts wrote it; in another order the version word would
    // be read from the wrong place.
    GCommand::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

GSTORED_FORM_DEFINE(GNullCommand)

int GNullCommand::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other && other->isA() == isA() && GCommand::equalTo(other) ? 1 : 0;
}

std::int16_t GNullCommand::accept(GPeripheral*)
{
    // The peripheral is never touched, so null is allowed here.
    return 0;
}
