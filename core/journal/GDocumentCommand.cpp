/*
 * Holds what the document commands share: a state keyed as document state, two names and a
 * borrowed channel pointer. The constructors pass every state through documentState before the
 * base class gets it, while later changes go through setState. Saving and restoring chain to
 * GCommand first and then handle this class's part, and subclasses put their own part behind it.
 * The channel takes no part in storing or comparing.
 */
#include "GDocumentCommand.h"

#include "GOutputChannel.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStoredFields.h"

#include <utility>

namespace {

// The document state a document command holds: `state` with key 246, or a
// new empty one.
GObject* documentState(GObject* state)
{
    if (!state)
        return new GState(SettingKey::documentState);
    // The key is written into the caller's own object, not into a copy.
    state->setKey(SettingKey::documentState);
    return state;
}

} // namespace

GDocumentCommand::GDocumentCommand() : GCommand(documentState(nullptr), 0) {}

GDocumentCommand::GDocumentCommand(const std::uint32_t& key) : GCommand(documentState(nullptr), key) {}

GDocumentCommand::GDocumentCommand(GObject* state, const std::uint32_t& key)
    : GCommand(documentState(state), key)
{
}

GDocumentCommand::GDocumentCommand(const RWWString& documentName, const RWWString& outputName,
                                   const std::uint32_t& key)
    : GCommand(documentState(nullptr), key), documentName_(documentName), outputName_(outputName)
{
}

GDocumentCommand::GDocumentCommand(const RWWString& documentName, const RWWString& outputName, GObject* state,
                                   const std::uint32_t& key)
    : GCommand(documentState(state), key), documentName_(documentName), outputName_(outputName)
{
}

// Afterwards both commands point at the same channel, so only one of them may have it deleted, and
// the other must not use its pointer after that.
GDocumentCommand::GDocumentCommand(const GDocumentCommand& other)
    : GCommand(other), documentName_(other.documentName_), outputName_(other.outputName_),
      channel_(other.channel_)
{
}

GDocumentCommand& GDocumentCommand::operator=(const GDocumentCommand& other)
{
    if (this != &other) {
        GCommand::operator=(other);
        documentName_ = other.documentName_;
        outputName_ = other.outputName_;
        channel_ = other.channel_;
    }
    return *this;
}

GDocumentCommand::~GDocumentCommand() = default;

std::uint32_t GDocumentCommand::binaryStoreSize() const
{
    // The last 4 bytes are the version word. With names of 3 and 5 units the parts add up to (4 +
    // 6) + (4 + 10) + 4 = 28 bytes on top of GCommand's. This sum must change together with
    // saveParts.
    return GCommand::binaryStoreSize() + documentName_.binaryStoreSize() + outputName_.binaryStoreSize() + 4;
}

template <typename Out> void GDocumentCommand::saveParts(Out& out) const
{
    GCommand::saveGuts(out);
    // version() is static and resolves to this class's own, so a subclass that declares another
    // version() does not alter this word.
    gstored::put(out, version());
    gstored::put(out, documentName_);
    gstored::put(out, outputName_);
}

template <typename In> void GDocumentCommand::restoreParts(In& in)
{
    GCommand::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Both names are read into locals first, so a read that fails on the second name leaves the
    // two old names in place instead of a mixed pair.
    RWWString documentName;
    RWWString outputName;
    if (gstored::get(in, documentName) && gstored::get(in, outputName)) {
        documentName_ = std::move(documentName);
        outputName_ = std::move(outputName);
    }
}

GSTORED_FORM_DEFINE(GDocumentCommand)

int GDocumentCommand::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GDocumentCommand, id);
}

int GDocumentCommand::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GDocumentCommand*>(other);
    // The cast lets any document command through, so two different subclasses with equal parts
    // compare equal here; subclasses add the class id test.
    if (!o || !GCommand::equalTo(other))
        return 0;
    return o->outputName_ == outputName_ && o->documentName_ == documentName_ ? 1 : 0;
}

void GDocumentCommand::setState(GObject* state)
{
    adoptTypedState(state, GClassId::GState, SettingKey::documentState);
}

GOutputChannel* GDocumentCommand::setOutputChannel(GOutputChannel* channel)
{
    // Without this test, attaching the channel already held would delete it and then store the
    // dead pointer. Passing null deletes the attached channel, whereas takeOutputChannel lets go
    // of it undeleted.
    if (channel_ != channel)
        delete channel_;
    channel_ = channel;
    return channel_;
}

GOutputChannel* GDocumentCommand::takeOutputChannel() noexcept
{
    return std::exchange(channel_, nullptr);
}
