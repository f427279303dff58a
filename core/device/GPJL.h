#pragma once
// The PJL stage of a printer (its child with key 106): writes the PJL job
// header at document start and the job trailer at document end to the
// job's output channel, from the job's document settings. It sees only
// document starts and ends, page ends, manual-duplex first halves and
// aborts; drawing commands go to the printer-language back-end alone. PJL add-ons may be chained under it.
//
// The header is built from the document state (the peripheral's sub-state
// 246): setting N is its member with key N. Setting 579 with value 0
// switches PJL off (no header, no trailer). Every line ends in CR LF,
// except the raw text of setting 240, which is copied as it stands.
//
// Text from outside (document name, user, hold job name, hold key, display
// text, language name) reaches a quoted PJL string only when
// GPJLText::isAcceptable allows it (no quote, control byte or ESC); a
// refused user name is written as "?", anything else refused as empty.
//
// The panel message of a manual-duplex job (settings 800 and 801 on the
// GManualDuplexFirstHalf's state, asking the user to turn the stack) goes
// out where the first half ends: UEL, the OPMSG or RDYMSG line and ENTER
// LANGUAGE again, so the printer's language must start a new job after it
// (GPrinter sees to that).
//
// Stored form (after the GPeripheralComposite part): u32 version (1); the
// job state as one polymorphic record; the job name (u32 length, bytes).

#include "GClassRegistration.h"
#include "GCommandRef.h"
#include "GPeripheralComposite.h"
#include "GState.h"
#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>

class GRenderSession;

class GPJL : public GPeripheralComposite {
    GOBJECT_DECLARE(GPJL)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The code of a document start or end that has no output channel.
    static constexpr std::int16_t noChannel = 601;

    /// False when the printer's installed options say it has no duplex unit
    /// (the session's configuration, else `configuration`): then no part of
    /// a job asks for two-sided printing.
    static bool hasDuplexUnit(GRenderSession* session, GConfiguration* configuration);

    /// The chain's default or keyed part, an empty job state and job name;
    /// empty GStates with keys 244, 256 and 246 in the default state and in
    /// the state.
    GPJL();
    explicit GPJL(const std::uint32_t& key);
    /// The chain's full part, then the same, except that the state gets a
    /// 246 member only when it has none.
    GPJL(const RWCString& name, GState* defaultState, GConfiguration* configuration, const std::uint32_t& key,
         const std::uint32_t& addOnListKey, std::int32_t proxyKind, std::int32_t proxyMode);
    /// The chain's copy (sharing children and states), the job state (sharing
    /// its members) and the job name.
    GPJL(const GPJL& other);
    GPJL& operator=(const GPJL& other);
    /// Drops a channel it owns.
    ~GPJL() override;

    // ---- Collectable protocol ------------------------------------------------

    /// The chain's + 4 + the job state's record size + 4 + the job name's length.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 stops after the chain part.
    GSTORED_FORM

    // ---- Peripheral ----------------------------------------------------------------

    /// Handles only GDocumentStart, GDocumentEnd, GJobAbort and
    /// GManualDuplexFirstHalf, and only
    /// while PJL is on: the command's accept with this stage, a non-zero
    /// result giving a new GErrorCommand (that code, the command, key 0).
    /// Anything else comes back unchanged.
    GCommand* process(GCommand* command) override;
    /// As the printer's: rebuilds the view and shares merged states with the children.
    void configurationChanged(GPeripheral* changed) override;
    /// Takes the job's channel (GJobChannel), writes the header and returns
    /// the write's code; job mode 1 on success.
    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    /// Job mode 0; the children get the command; the trailer is written
    /// (601 without a channel, else the write's code). An owned channel's
    /// job is then ended (its code) and the channel deleted.
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override;
    /// Job mode 0; an owned channel is aborted; always 0.
    std::int16_t visitJobAbort(GJobAbort* command) override;
    /// Writes the panel message block when writesPanelMessage; the write's
    /// code, else 0.
    std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
    /// Appends a copy of the medium to the job state; 0.
    std::int16_t visitMedia(GMedia* medium) override;

    /// The header the document settings, configuration and state give now
    /// (for `documentName`), without writing it. `command` is handed to the
    /// PJL add-ons; null hands them nothing. Empties the job state and
    /// remembers the job name, as the document start does.
    RWCString buildHeader(const RWWString& documentName, GDocumentStart* command);
    /// The block written between the halves of a manual-duplex job: UEL,
    /// the display line of `firstHalf`'s settings 800/801 and ENTER
    /// LANGUAGE; empty when its state holds no text 800.
    RWCString buildPanelMessage(const GManualDuplexFirstHalf* firstHalf) const;
    /// True when a first half would write a block: PJL on, a header out,
    /// a channel, and text 800 on the command.
    bool writesPanelMessage(const GManualDuplexFirstHalf* firstHalf) const;
    /// The trailer for the remembered job name.
    RWCString buildTrailer() const;

    /// The peripherals that lay the document's sheets out (the printer's
    /// route to its language), asked by the header what their two-sided
    /// value will be; not owned. Null: the settings' own value.
    void setSheetRoute(GPeripheral* route) noexcept { sheetRoute_ = route; }

    const RWCString& jobName() const noexcept { return jobName_; }
    const GState& jobState() const noexcept { return jobState_; }

protected:
    void clearEmbeddedSerials() override;

private:
    void addSubStates(bool documentOnlyWhenMissing);

    GState jobState_;
    RWCString jobName_;
    // The document start this stage attached a channel of its own to.
    GCommandRef documentStart_;
    GPeripheral* sheetRoute_ = nullptr;
};
