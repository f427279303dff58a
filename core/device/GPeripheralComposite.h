#pragma once
// The chain of peripherals a print job passes through: an ordered list of
// child peripherals, each command fed to the first active child and each
// child's output fed to the next. Page filters, the PJL stage, the printer
// and the printer-language back-ends are children or subclasses of it. The
// whole chain is stored configuration, restored through the class factory;
// nothing in code fixes its order.
//
// Playing a job (process):
//   - A command that contains a GDocumentStart first loads the add-ons named
//     in the configuration (loadAddOns), then goes to every active child in
//     order, also after an earlier child turned it into a GErrorCommand or a
//     GNoCommand. The children still active afterwards form the job list.
//   - Every other command goes to the active members of the job list in
//     order and stops at the first GNoCommand or GErrorCommand, which is the
//     chain's result.
//   - When a child of the job list answers with a composite of pages held
//     back for one playing (a spooling filter's output, its pages marked
//     played once), the later children play it one element at a time: each
//     element goes through all of them, as a command would, before the next
//     is read. An element that ends in a GErrorCommand stops the rest, and
//     the chain's result is a GErrorCommand with its code for the
//     composite; what the last child answered takes an element's place in
//     the composite, which is the result otherwise.
//   - A command that contains a GDocumentEnd or a GJobAbort then unloads the
//     add-ons and empties the job list, also when a child failed it, so the
//     next job starts with no proxy left over.
//
// Configuration. The own configuration is what setConfiguration gives the
// chain; the GPeripheral configuration is a view rebuilt by
// configurationChanged: the own configuration followed by each child's
// configuration. The chain observes its children and rebuilds the view
// whenever one reports a change.
//
// Ownership. Children are held through counted references; append adopts
// its argument. A chain never holds itself or one of its ancestors.
//
// Stored form (after the GPeripheral part): u32 version (1); the child list
// as one MPersistentComposite record; the own state, the own default state
// and the own configuration, each as its counted holder's record. The job
// list is not stored. Restore stops after a version word other than 1.

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GPeripheral.h"
#include "MPersistentComposite.h"

#include <cstdint>
#include <memory>
#include <vector>

class GPeripheralCompositeIterator;

class GPeripheralComposite : public GPeripheral {
    GOBJECT_DECLARE(GPeripheralComposite)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// The GPeripheral default or keyed part; own state and own default
    /// state new empty GStates (key 243), own configuration a new empty
    /// GState (key 198); no children, no job.
    GPeripheralComposite();
    explicit GPeripheralComposite(const std::uint32_t& key);
    /// The GPeripheral full part. The given default state is also the own
    /// default state and the given configuration (a new empty GConfiguration
    /// for null) the own configuration; the chain adopts both.
    GPeripheralComposite(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                         const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                         std::int32_t proxyMode);
    /// The GPeripheral copy; shares the other's children, job list and own
    /// states (counted). The children do not learn of the copy: it does not
    /// observe them.
    GPeripheralComposite(const GPeripheralComposite& other);
    /// Nothing when `other` is equal. Otherwise stops observing its own
    /// children, then as the copy constructor.
    GPeripheralComposite& operator=(const GPeripheralComposite& other);
    /// Stops observing every child, then lets go of both lists and the own states.
    ~GPeripheralComposite() override;

    // ---- Collectable protocol ------------------------------------------------

    /// The GPeripheral part + 4 + the record sizes of the child list and the
    /// three own holders.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 stops after the GPeripheral part. A
    /// restored child that is not a peripheral is kept but never plays and
    /// adds no configuration; an own state or
    /// default state that is not a GState, or an own configuration that is
    /// neither a GState nor a GConfiguration, is replaced by a new empty one
    /// and fails the input. Afterwards the chain observes each child once
    /// and the job list is empty; the configuration view is the stored one
    /// until the next change rebuilds it.
    GSTORED_FORM
    /// The child list's count, for the restore's tree-size budget.
    std::uint32_t restoredTreeSize() const override;
    /// Same class, equal GPeripheral parts, own states and own configuration
    /// the same object or equal, equal job lists and equal child lists.
    int equalTo(const GObject* other) const override;
    /// copy() with deep copies of the own states and of every child, in
    /// order; the copy observes its new children and has no job.
    GObject* deepCopy() const override;
    /// Also clears the serials of the objects held beside the children.
    void clearEmbeddedSerials() override;

    // ---- Children ---------------------------------------------------------------

    /// A null object is ignored; an object that is not a peripheral is
    /// deleted (unless a counted holder has it). A peripheral that is this
    /// chain or contains it is refused and left with the caller. Otherwise
    /// the peripheral is appended, observed, and configurationChanged runs.
    void append(GObject* object) override;
    /// As append, at the front.
    void prepend(GObject* object) override;
    /// Only for peripherals (else null): takes the child out of the list,
    /// stops observing it and calls configurationChanged. The caller gets
    /// the child, or a copy when another holder still shares it.
    GObject* remove(const GObject* object) override;
    GObject* removeByKey(const std::uint32_t& key) override;
    GObject* removeByClassId(const RWClassID& id) override;
    /// Forwarded to the child list (a deep copy of `replacement` takes the
    /// place of the first match at any depth). A direct child that leaves
    /// is no longer observed and one that comes in is; a replacement that
    /// is no peripheral does not stay among the direct children.
    int replaceByKey(const std::uint32_t& key, const GObject* replacement) override;
    int replaceByClassId(const RWClassID& id, const GObject* replacement) override;
    int replace(const GObject* old, const GObject* replacement) override;
    int replaceByKind(const RWClassID& id, const GObject* replacement) override;
    /// Stops observing every child, then empties the child list and the job list.
    void clear() override;

    GObject* findByKey(const std::uint32_t& key) const override;
    GObject* findByClassId(const RWClassID& id) const override;
    GObject* find(const GObject* object) const override;
    GObject* findByKind(const RWClassID& id) const override;
    GObject* collectByClassId(const RWClassID& id, GObject* target) const override;
    GObject* collectByKey(const std::uint32_t& key, GObject* target) const override;
    GObject* collectByKind(const RWClassID& id, GObject* target) const override;
    GObject* selectByKey(const std::uint32_t& key) const override;
    GObject* selectByClassId(const RWClassID& id) const override;
    GObject* selectByKind(const RWClassID& id) const override;
    /// This chain (also when it has no child).
    GObject* isComposite() const override;
    /// The number of children.
    int entries() const override;
    int treeSize() const override;
    /// A new iterator over the children, owned by the caller; it must not
    /// outlive the chain. Its replaceCurrent keeps the observers right.
    GObjectIterator* newIterator() const override;

    /// The child at `index` in chain order, owned by the chain; null beyond the end.
    GPeripheral* childAt(std::uint32_t index) const;
    /// The children taking part in the current job, in chain order (filled
    /// at document start, emptied at document end or abort).
    std::vector<GPeripheral*> jobChildren() const;

    // ---- Peripheral -------------------------------------------------------------

    /// Plays one command through the children (see the top of this file).
    /// Hold `command` and the result in GCommandRefs, as with every peripheral.
    GCommand* process(GCommand* command) override;
    /// Stamps key 243 and holds the state as GPeripheral default state and
    /// as own default state.
    void setDefaultState(GState* state) override;
    /// Stamps key 243 and holds the state as GPeripheral state and as own state.
    std::int32_t setState(GState* state) override;
    /// Holds `configuration` as own configuration, then configurationChanged.
    void setConfiguration(GConfiguration* configuration) override;
    /// Take the GPeripheral default state or state (see GPeripheral).
    GState* takeDefaultState() override;
    GState* takeState() override;
    /// Takes the own configuration, putting a new empty GConfiguration (key
    /// 198) in its place, then configurationChanged.
    GConfiguration* takeConfiguration() override;
    /// Resets every child in order; the own default state becomes the
    /// GPeripheral default state too and the own state a deep copy of it;
    /// then GPeripheral::reset.
    void reset() override;
    /// Rebuilds the configuration view (own configuration, then each child's),
    /// then tells every observer.
    void configurationChanged(GPeripheral* changed) override;
    /// 1 when every child, active or not, can say how it scales pages (1 for none).
    int canReportPageScale() const override;
    /// The product of the active children's page scales, starting at
    /// (1, 1); once both factors are zero the later children are not asked.
    GScaleFactors pageScale(GAttributeComposite* documentSettings, GAttributeComposite* pageState,
                            std::uint32_t pageNumber, std::uint32_t* word) override;
    /// The bitwise OR of the active children's effect flags (0 for none).
    std::uint32_t effectFlags() const override;
    /// The value through every child in chain order, active or not: each
    /// decides from the settings, as it will at the document start.
    std::optional<std::int16_t> sheetDuplex(GAttributeComposite* documentSettings, GRenderSession* session,
                                           std::optional<std::int16_t> duplex) override;

    /// The own state, own default state and own configuration (owned by the chain).
    GObject* ownState() const noexcept { return ownState_.get(); }
    GObject* ownDefaultState() const noexcept { return ownDefaultState_.get(); }

    /// Add-ons. loadAddOns: nothing in proxy mode 2. Otherwise the proxies
    /// left from an earlier job are removed first; then, for each string in
    /// the add-on list (the configuration's member under the add-on list
    /// key), a GPeripheralProxy is made with that library file name and
    /// this chain's proxy kind and mode; each proxy that holds an add-on is
    /// placed in front of the other children, in list order. unloadAddOns:
    /// nothing in proxy mode 2; otherwise removes every GPeripheralProxy child.
    void loadAddOns();
    void unloadAddOns();

protected:
    /// Empties the configuration view and appends the own configuration,
    /// then each child's configuration.
    void rebuildConfigurationView();

private:
    friend class GPeripheralCompositeIterator;
    class ChildIterator;

    void createOwnParts();
    void observeChildren();
    void stopObservingChildren();
    bool admits(const GPeripheral* peripheral) const;
    void adopt(GObject* object, bool atFront);
    GObject* removed(GObject* child);
    /// After the child list changed behind this chain's back: observers and
    /// the view follow the change; children that are no peripherals leave.
    void resync(const std::vector<GCountedPtr>& before);
    std::vector<GCountedPtr> childHandles() const;
    template <typename Replace> int replaceWith(Replace replaceOp);
    /// Every change of the job list goes through these two.
    void clearJobList();
    void appendToJobList(GObject* peripheral);
    /// The job list's members held as it stands, shared until it changes.
    std::shared_ptr<const std::vector<GCountedPtr>> jobPlayers();
    /// Plays `composite` element by element, each through `players` from
    /// index `from` on, as process plays a command. An element that fails
    /// stops the rest and gives a GErrorCommand for the composite.
    GCommandRef playInTurn(GCommandRef& composite, const std::vector<GCountedPtr>& players, std::size_t from);
    /// Plays `current` through the active ones of `players` from index
    /// `from` on, up to a stop command; with `endsPages`, held-back pages a
    /// child answers with go on through playInTurn.
    GCommandRef playThrough(GCommandRef current, const std::vector<GCountedPtr>& players, std::size_t from,
                            bool endsPages);

    MPersistentComposite children_;
    MPersistentComposite jobList_;
    std::shared_ptr<const std::vector<GCountedPtr>> jobPlay_;
    GCountedPtr ownState_;
    GCountedPtr ownDefaultState_;
    GCountedPtr ownConfiguration_;
};
