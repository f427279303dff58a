#pragma once
// The command that opens a job. Besides the document command's names,
// state and channel it refers to the render session that records the job
// (not owned; null for a job played without one). Peripherals and filters
// reach the job's settings, temporary directory and handle through it.
//
// A session is stored as the handle under which the driver server knows
// it and bound again by that handle on restore. The driver server installs
// the two translations (setSessionBinding) while it exists; without them a
// session cannot be named, so it is stored as absent and a stored handle
// restores as no session.
//
// Stored form: the document-command part, u32 version (1), i32 session
// present (1 or 0), and the u32 session handle when present.

#include "GClassRegistration.h"
#include "GDocumentCommand.h"

#include <cstdint>

class GRenderSession;

class GDocumentStart : public GDocumentCommand {
    GOBJECT_DECLARE(GDocumentStart)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// How stored document starts name their session.
    struct SessionBinding {
        /// The handle of `session`; false when the session has none.
        bool (*handleOf)(const GRenderSession* session, std::uint32_t& handle);
        /// The session registered under `handle`, or null.
        GRenderSession* (*sessionFor)(std::uint32_t handle);
    };
    /// Installs `binding` (not owned; it must outlive its installation), or
    /// removes it when null. Safe from any thread.
    static void setSessionBinding(const SessionBinding* binding) noexcept;
    static const SessionBinding* sessionBinding() noexcept;

    /// Key 0 (unless given), empty names, no session, a new document state.
    GDocumentStart();
    explicit GDocumentStart(const std::uint32_t& key);
    /// Copies of the names, `session` (not owned, null allowed), a new
    /// empty document state.
    GDocumentStart(const RWWString& documentName, const RWWString& outputName, GRenderSession* session,
                   const std::uint32_t& key);
    /// The same with `state` as document state (its key becomes 246; a new
    /// empty one when null).
    GDocumentStart(const RWWString& documentName, const RWWString& outputName, GRenderSession* session,
                   GObject* state, const std::uint32_t& key);
    GDocumentStart(const GDocumentStart& other);
    GDocumentStart& operator=(const GDocumentStart& other);
    ~GDocumentStart() override;

    /// The render session recording the job, or null.
    GRenderSession* session() const noexcept { return session_; }

    /// The document-command part's + 8, and 4 more when the session is
    /// stored (it can be named through the binding).
    std::uint32_t binaryStoreSize() const override;
    /// A stored handle is bound through the installed binding; an unknown
    /// handle, or none installed, leaves the command without a session.
    GSTORED_FORM
    /// The class ids equal, the same session object and the document-command
    /// parts equal.
    int equalTo(const GObject* other) const override;
    /// The result of the peripheral's visitDocumentStart.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    /// True and the handle when the session is stored.
    bool storedHandle(std::uint32_t& handle) const;

    GRenderSession* session_ = nullptr;
};
