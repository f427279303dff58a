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

void GNoCommand::saveGuts(RWvostream& s) const
{
    GCommand::saveGuts(s);
    gstored::put(s, version());
}

void GNoCommand::saveGuts(RWFile& f) const
{
    GCommand::saveGuts(f);
    gstored::put(f, version());
}

void GNoCommand::restoreGuts(RWvistream& s)
{
    std::size_t mark = RWCollectable::restoreMark(s);
    GCommand::restoreGuts(s);
    (void)acceptVersion(s, version(), OnFailedRead::refuse);
    dropRestoredState(s, mark);
}

void GNoCommand::restoreGuts(RWFile& f)
{
    std::size_t mark = RWCollectable::restoreMark(f);
    GCommand::restoreGuts(f);
    (void)acceptVersion(f, version(), OnFailedRead::refuse);
    dropRestoredState(f, mark);
}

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
