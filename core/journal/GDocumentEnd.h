#pragma once
// The command that closes a job. The printer ends the job on its channel
// and deletes the channel it opened.
//
// Stored form: the document-command part, then u32 version (1).

#include "GClassRegistration.h"
#include "GDocumentCommand.h"

#include <cstdint>

class GDocumentEnd : public GDocumentCommand {
    GOBJECT_DECLARE(GDocumentEnd)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0 (unless given), empty names, a new empty document state.
    GDocumentEnd();
    explicit GDocumentEnd(const std::uint32_t& key);
    /// Copies of the names and a new empty document state.
    GDocumentEnd(const RWWString& documentName, const RWWString& outputName, const std::uint32_t& key);
    /// The same with `state` as document state (its key becomes 246; a new
    /// empty one when null).
    GDocumentEnd(const RWWString& documentName, const RWWString& outputName, GObject* state,
                 const std::uint32_t& key);
    GDocumentEnd(const GDocumentEnd& other);
    GDocumentEnd& operator=(const GDocumentEnd& other);
    ~GDocumentEnd() override;

    /// The document-command part's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// 1 for the same object; else the class ids and the document-command
    /// parts equal.
    int equalTo(const GObject* other) const override;
    /// The result of the peripheral's visitDocumentEnd.
    std::int16_t accept(GPeripheral* peripheral) override;
};
