#pragma once
// The base of every journal command. A print job is recorded as commands;
// each carries a counted reference to its state, the attribute composite
// under whose settings it is played (a document or page GState, or the
// graphic bundle of a drawing command). Copies of a command share its state.
//
// A command reaches a peripheral by double dispatch: the peripheral merges
// the command's state into its own and calls accept, which calls the one
// visit operation of GPeripheral reserved for the command's class and
// returns its result unchanged. Composites are never visited; a peripheral
// plays their children one by one.
//
// Commands are shared through counted references (GCommandRef); the last
// holder deletes the command.
//
// Stored form: the GObject part, u32 version (1), then the state as one
// polymorphic record (the null record when there is none). A version word
// other than 1 stops the restore there: the command keeps the state it was
// constructed with, and subclasses stop as well.

#include "GCountedPtr.h"
#include "GObject.h"

#include <cstdint>

class GPeripheral;

class GCommand : public GObject {
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr RWClassID classIsA() noexcept { return GClassId::GCommand; }

    /// Drops the state reference; the state is deleted when that was its last.
    ~GCommand() override;

    // ---- Collectable protocol -----------------------------------------------

    /// GObject's + 4 + the state's record size (6 without a state).
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;
    /// 1 for 601 and 751.
    int isKindOf(RWClassID id) const override;
    /// 1 when the keys are equal and the states are the same object, or both
    /// present and equal by the state's own equalTo. A state on one side only
    /// makes the commands unequal. Subclasses add the class id and their fields.
    int equalTo(const GObject* other) const override;

    // ---- Command operations ---------------------------------------------------

    /// 1 for every command.
    virtual int isCommand() const;
    /// Adopts `state` (a raw object, which from now on belongs to the
    /// command's counted holders) in place of the state held; the old one is
    /// deleted when that was its last reference. Null clears the state; the
    /// state already held changes nothing. The document, page and drawing
    /// families accept only their kind of state and delete any other object
    /// (unless a counted holder still has it); see each family.
    virtual void setState(GObject* state);
    /// The state becomes the target of `state` (a reference of its own is
    /// taken; an empty handle clears the state). No class check, no key
    /// written. GNoCommand empties the handle instead.
    virtual void assignState(GCountedPtr& state);
    /// Clears the state and hands it to the caller as an owned object without
    /// references: the state itself when the command held its last reference,
    /// otherwise a copy (the shared state stays with its other holders). Null
    /// when there was no state.
    virtual GObject* takeState();
    /// A counted handle to the state (empty when there is none).
    virtual GCountedPtr getState() const;
    /// Makes the command independent of every buffer it only borrowed from its
    /// creator. Call it before keeping a command beyond the call that
    /// delivered it. The base has nothing to copy.
    virtual void ownData();
    /// Calls the visit operation of `peripheral` reserved for the command's
    /// class and returns its result unchanged; composites, GNullCommand and
    /// GNoCommand call nothing and return 0. A null peripheral gives 0.
    virtual std::int16_t accept(GPeripheral* peripheral) = 0;

    /// The state, owned by its counted holders; null when there is none.
    GObject* state() const noexcept { return state_.get(); }

protected:
    /// Key 0 (unless given), a fresh serial, no state.
    GCommand() noexcept;
    explicit GCommand(const std::uint32_t& key) noexcept;
    /// Takes a counted reference to `state` (null allowed) without checking
    /// its class or writing its key; the typed families do that.
    GCommand(GObject* state, const std::uint32_t& key) noexcept;
    /// A new object part (key 0, a fresh serial, no references), not the
    /// source's; the state is shared.
    GCommand(const GCommand& other) noexcept;
    /// Replaces only the state reference by the source's; key and serial stay.
    GCommand& operator=(const GCommand& other) noexcept;

    /// The typed adoption of the document, page and drawing families: null
    /// is ignored; an object of kind `kind` gets `key` and is adopted as
    /// setState does; any other object is let go (deleted unless a counted
    /// holder still has it) and the previous state stays.
    void adoptTypedState(GObject* state, RWClassID kind, std::uint32_t key);
    /// Drops the state without any rule (GNoCommand keeps none).
    void clearState() noexcept { state_ = GCountedPtr(); }

private:
    template <typename In> void restoreParts(In& in);

    GCountedPtr state_;
};
