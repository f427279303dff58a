#include "GNoCommand.h"

#include "GPeripheral.h"
#include "GStoredFields.h"
#include "RWCollectable.h"

GOBJECT_DEFINE(GNoCommand)

GNoCommand::GNoCommand() = default;

GNoCommand::GNoCommand(const std::uint32_t& key) : GCommand(key) {}

GNoCommand::GNoCommand(const GNoCommand& other) = default;

GNoCommand& GNoCommand::operator=(const GNoCommand& other)
{
    GCommand::operator=(other);
    return *this;
}

GNoCommand::~GNoCommand() = default;

// A stored state is not kept. When it was read just now, later records of
// the same restore must not refer to it once it is gone.
template <typename In> void GNoCommand::dropRestoredState(In& in, std::size_t mark)
{
    if (state() && state()->references() == 1)
        RWCollectable::forgetRestoredSince(in, mark);
    clearState();
}

std::uint32_t GNoCommand::binaryStoreSize() const
{
    return GCommand::binaryStoreSize() + 4;
}

template <typename Out> void GNoCommand::saveParts(Out& out) const
{
    GCommand::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GNoCommand::restoreParts(In& in)
{
    std::size_t mark = RWCollectable::restoreMark(in);
    GCommand::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
    dropRestoredState(in, mark);
}

GSTORED_FORM_DEFINE(GNoCommand)

int GNoCommand::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other && other->isA() == isA() && GCommand::equalTo(other) ? 1 : 0;
}

void GNoCommand::setState(GObject* state)
{
    if (!state)
        return;
    GCountedPtr refused(state); // deleted here unless another holder has it
}

void GNoCommand::assignState(GCountedPtr& state)
{
    state = GCountedPtr();
}

std::int16_t GNoCommand::accept(GPeripheral*)
{
    return 0;
}
