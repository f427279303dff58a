#pragma once
// The base of the document commands (document start and end, the first
// half of a manual-duplex job, the document composite). It carries the
// job's document name (the job title), the output name (the port or file
// from which the printer opens a channel when none is attached) and the
// output channel the printer attached while the document starts.
//
// Its state is always a document state: a GState with key 246. A
// constructor without a state makes an empty one; a constructor given a
// state writes 246 into its key without checking its class; setState
// accepts only GStates (kind 758) and deletes anything else.
//
// The command never owns its channel: whoever opened it deletes it.
//
// Stored form: the command part, u32 version (1), the document name and
// the output name (each u32 length in units, then the UTF-16 units). The
// channel is not stored.

#include "GCommand.h"
#include "GSettingKeys.h"
#include "RWWString.h"

#include <cstdint>

class GOutputChannel;

class GDocumentCommand : public GCommand {
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr RWClassID classIsA() noexcept { return GClassId::GDocumentCommand; }

    /// Drops the state reference; never deletes the channel.
    ~GDocumentCommand() override;

    /// GCommand's + 12 + twice the length of each name.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// 1 for 704, 601 and 751.
    int isKindOf(RWClassID id) const override;
    /// The command parts equal and both names equal unit for unit. The
    /// channel is not compared; subclasses compare the class id.
    int equalTo(const GObject* other) const override;
    /// Only a GState (kind 758) is adopted, with key 246; see GCommand.
    void setState(GObject* state) override;

    const RWWString& documentName() const noexcept { return documentName_; }
    const RWWString& outputName() const noexcept { return outputName_; }
    void setDocumentName(const RWWString& name) { documentName_ = name; }
    void setOutputName(const RWWString& name) { outputName_ = name; }

    /// The attached channel, or null. Not owned by the command.
    GOutputChannel* outputChannel() const noexcept { return channel_; }
    /// Deletes the channel attached before (unless it is `channel` itself),
    /// attaches `channel` (null allowed) and returns it. Only for a channel
    /// no one else deletes: a peripheral that keeps its channel detaches it
    /// with takeOutputChannel before deleting it.
    GOutputChannel* setOutputChannel(GOutputChannel* channel);
    /// Returns the attached channel and attaches none; the caller owns it.
    GOutputChannel* takeOutputChannel() noexcept;

protected:
    /// Empty names, no channel, a new empty document state.
    GDocumentCommand();
    explicit GDocumentCommand(const std::uint32_t& key);
    /// Empty names, no channel; `state` gets key 246 (a new empty document
    /// state when null).
    GDocumentCommand(GObject* state, const std::uint32_t& key);
    /// The names copied, no channel, a new empty document state.
    GDocumentCommand(const RWWString& documentName, const RWWString& outputName, const std::uint32_t& key);
    /// The names copied, no channel; `state` as above.
    GDocumentCommand(const RWWString& documentName, const RWWString& outputName, GObject* state,
                     const std::uint32_t& key);
    /// The command part as GCommand's copy; the names copied; the channel
    /// pointer shared.
    GDocumentCommand(const GDocumentCommand& other);
    GDocumentCommand& operator=(const GDocumentCommand& other);

private:
    RWWString documentName_;
    RWWString outputName_;
    GOutputChannel* channel_ = nullptr;
};
