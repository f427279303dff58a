#pragma once
// One physical printer: the last stage of a peripheral chain, where a job
// first becomes bytes. It has two children bound by key: the PJL stage
// (key 106) and the printer-language back-end (key 101). At document start
// it opens the job's output channel and hands it on; it routes document
// starts and ends, page ends and aborts to both children in a fixed order
// and every other command to the back-end alone (dispatch). A manual-duplex
// first half that carries a panel message for the PJL stage ends the
// back-end's job, has the PJL stage write the message and starts the
// back-end again from the document start. The printer and its children
// share one state and one default state, rebuilt on every configuration
// change.
//
// A back-end or PJL stage is installed by handing it to the printer as an
// attribute: its accept calls visitZephrin, visitPcl5e, visitPostScript or
// visitPJL, and the printer adds a copy of it in place of the child it had
// under that key; the given object stays with the caller.
//
// Stored form (after the GPeripheralComposite part): u32 version (1); i32
// printer mode word. The children are bound again after a restore.

#include "GClassRegistration.h"
#include "GCommandRef.h"
#include "GPeripheralComposite.h"

#include <cstdint>

class GPrinterLanguage;

class GPrinter : public GPeripheralComposite {
    GOBJECT_DECLARE(GPrinter)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The code of a document start or page end without an output channel.
    static constexpr std::int16_t noChannel = 601;

    /// The chain's default or keyed part, mode word 2, then configurationChanged.
    GPrinter();
    explicit GPrinter(const std::uint32_t& key);
    /// The chain's full part with add-on list key 0, proxy kind 6 and proxy
    /// mode 2; mode word 2; configurationChanged.
    GPrinter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
             const std::uint32_t& key);
    /// The chain's copy (sharing the children), the same mode word and child pointers.
    GPrinter(const GPrinter& other);
    GPrinter& operator=(const GPrinter& other);
    /// Forgets the children and drops a channel it owns.
    ~GPrinter() override;

    // ---- Collectable protocol ------------------------------------------------

    /// The chain's + 8.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 stops after the chain part. Otherwise the
    /// mode word is read and the children bound.
    GSTORED_FORM
    /// Same class, equal GPeripheral parts and mode words (children are not compared).
    int equalTo(const GObject* other) const override;

    // ---- Children ------------------------------------------------------------------

    /// As the chain's append; a printer language first gets a GStringAttribute
    /// with key 373 holding its name in its state.
    void append(GObject* object) override;
    /// As the chain's; a printer language that leaves loses its key-373 member.
    GObject* remove(const GObject* object) override;
    GObject* removeByKey(const std::uint32_t& key) override;
    GObject* removeByClassId(const RWClassID& id) override;

    /// The bound children (owned by the printer), or null.
    GPeripheral* pjl() const noexcept { return pjl_; }
    GPeripheral* language() const noexcept { return language_; }
    /// Where the commands for the back-end go: the direct child holding it
    /// (see route_), else the back-end itself.
    GPeripheral* languageRoute() const noexcept { return route_ ? route_ : language_; }
    void setModeWord(std::int32_t mode) noexcept { modeWord_ = mode; }
    /// 1 when the mode word is 1.
    virtual std::int32_t modeIsOne() const;

    // ---- Peripheral ----------------------------------------------------------------

    /// GPeripheral::process: the printer walks no children itself; dispatch routes.
    GCommand* process(GCommand* command) override;
    /// Routes one command (see the top of this file); a missing child is
    /// skipped. A non-zero result of the printer's own visit replaces the
    /// command by a GErrorCommand with that code (key 0).
    GCommandRef dispatch(GCommandRef& command) override;
    /// A drawing's graphic state is left to the back-end (or the route
    /// before it), which merges it into its own: a copy here would be read
    /// by nobody. Other states merge as every peripheral's do.
    void mergeState(GAttribute* state) override;
    /// Nothing: the children apply the changes in dispatch.
    void applyStateChanges(const std::uint32_t& key) override;
    /// Rebuilds the view, binds the children, shares merged states with them
    /// (GStateSharing) and tells the observers.
    void configurationChanged(GPeripheral* changed) override;

    /// Takes the job's channel (GJobChannel: the command's own, or one it
    /// opens, owns and attaches to the command); 601 without one, the
    /// channel's code when its job does not start; job mode 1 on success.
    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    /// Job mode 0. An owned channel's endJob result, after which the channel
    /// is deleted and no command refers to it; otherwise 0.
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override;
    std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
    /// The channel's status (0 while its job is open); 601 without a channel.
    std::int16_t visitPageEnd(GPageEnd* command) override;
    /// Job mode 0. An owned channel's abort result, after which the channel
    /// is deleted; otherwise 0.
    std::int16_t visitJobAbort(GJobAbort* command) override;
    /// Install a copy of the given back-end under key 101, or of the given
    /// PJL stage under key 106, in place of the child held there; 0.
    std::int16_t visitZephrin(GZephrin* language) override;
    std::int16_t visitPcl5e(GPcl5e* language) override;
    std::int16_t visitPostScript(GPostScript* language) override;
    std::int16_t visitPJL(GPJL* pjl) override;

private:
    void bindChildren();
    std::int16_t install(GPeripheral* copy, std::uint32_t key);
    /// Removes the key-373 member from the state of `child` when it is a language.
    static void forgetLanguageName(GObject* child);
    /// Deletes an owned channel and detaches it from the document start
    /// that carried it.
    void releaseChannel();
    /// After a first half that carries a panel message for the PJL stage:
    /// the language's job ends, the PJL stage writes the message and the
    /// language starts a new job for the second half. A failure replaces
    /// `result` (what the first half gave) with its error command.
    void panelMessageAt(GManualDuplexFirstHalf* firstHalf, GCommandRef& result);

    std::int32_t modeWord_ = 2;
    GPeripheral* pjl_ = nullptr;
    GPeripheral* language_ = nullptr;
    // The direct child that holds the back-end when it sits deeper (a model
    // peripheral with page filters before it): the job goes through that
    // child, so its filters see every command. Null when the back-end is a
    // direct child.
    GPeripheral* route_ = nullptr;
    // The document start this printer attached its own channel to.
    GCommandRef documentStart_;
    // The document start of the job in progress (the language starts again
    // from it after a manual-duplex panel message).
    GCommandRef jobStart_;
};
