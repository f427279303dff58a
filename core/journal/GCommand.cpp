#include "GCommand.h"

#include "GRepeatedStateMemo.h"
#include "GStateWriteMemo.h"
#include "GStoredFields.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

GCommand::GCommand() noexcept = default;

GCommand::GCommand(const std::uint32_t& key) noexcept : GObject(key) {}

GCommand::GCommand(GObject* state, const std::uint32_t& key) noexcept : GObject(key), state_(state) {}

// The object part of a copy is new: key 0 and a serial of its own.
GCommand::GCommand(const GCommand& other) noexcept : GObject(), state_(other.state_) {}

GCommand& GCommand::operator=(const GCommand& other) noexcept
{
    state_ = other.state_;
    return *this;
}

GCommand::~GCommand() = default;

std::uint32_t GCommand::binaryStoreSize() const
{
    return GObject::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(state_.get());
}

void GCommand::saveGuts(RWvostream& s) const
{
    GObject::saveGuts(s);
    s << version() << static_cast<const RWCollectable*>(state_.get());
}

void GCommand::saveGuts(RWFile& f) const
{
    GObject::saveGuts(f);
    f.Write(version());
    // Spooled pages are written to files: members a state shares with the
    // state stored before are written from the bytes kept of them.
    GStateWriteMemo::saveState(f, state_.get());
}

namespace {

GObject* restoreStateFrom(RWvistream& s)
{
    return GObject::restoreChild(s, GObject::Holding::counted);
}

// Spooled pages are read back from files: a state repeated record after
// record is read once.
GObject* restoreStateFrom(RWFile& f)
{
    return GRepeatedStateMemo::restoreState(f);
}

} // namespace

template <typename In> void GCommand::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    GObject* restored = restoreStateFrom(in);
    if (gstored::good(in))
        state_ = restored;
}

void GCommand::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GCommand::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GCommand::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GCommand, id);
}

int GCommand::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GCommand*>(other);
    if (!o)
        return 0;
    const GObject* a = state_.get();
    const GObject* b = o->state_.get();
    if (a == b)
        return 1;
    return a && b && a->equalTo(b) ? 1 : 0;
}

int GCommand::isCommand() const
{
    return 1;
}

void GCommand::setState(GObject* state)
{
    state_ = state;
}

void GCommand::assignState(GCountedPtr& state)
{
    state_ = state;
}

GObject* GCommand::takeState()
{
    return state_.release();
}

GCountedPtr GCommand::getState() const
{
    return state_;
}

void GCommand::ownData() {}

void GCommand::adoptTypedState(GObject* state, RWClassID kind, std::uint32_t key)
{
    if (!state || state == state_.get())
        return;
    if (!state->isKindOf(kind)) {
        GCountedPtr refused(state); // deleted here unless another holder has it
        return;
    }
    state->setKey(key);
    state_ = state;
}
