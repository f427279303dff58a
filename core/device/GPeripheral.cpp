/*
 * Plays commands against a job state and carries that state, its default, a configuration and a
 * list of observers. A command enters through process, which plays a composite child by child; a
 * leaf's attributes are first merged into the state, the changed ones are visited, and then the
 * command itself is visited. The visit methods here accept what they get, and derived classes give
 * them an effect. Three sub-states are cached beside the state, so code that replaces the state
 * must also forget them. Configuration changes travel along the observer links.
 */
#include "GPeripheral.h"

#include "GClassIds.h"
#include "GCommand.h"
#include "GCommandComposite.h"
#include "GCommandCompositeOnDisk.h"
#include "GConfiguration.h"
#include "GErrorCommand.h"
#include "GObjectIterator.h"
#include "GOutputChannel.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStoredFields.h"
#include "GTransformAttribute.h"
#include "MOnDiskLock.h"
#include "RWByteOrder.h"
#include "RWCollectable.h"
#include "RWReadTable.h"
#include "RWStoreTable.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

namespace {

// Tags of the stored observer list (a list stored before in the same
// operation would be '@') and of the records inside it.
constexpr char listTag = ':';
// A nil record still fills its place, so the stored count always equals the number of records that
// follow.
constexpr std::uint16_t nilRecord = 0;
constexpr std::uint16_t referenceRecord = 2;
// Bytes of the list header (tag and count) and of one observer record.
constexpr std::uint32_t listHeaderSize = 5;
// A 16-bit record kind and a 32-bit value: 2 + 4 bytes. The header before them is a 1-byte tag and
// a 4-byte count.
constexpr std::uint32_t observerRecordSize = 6;

// Two empty holders count as equal, one empty holder does not. The pointer test spares a
// comparison of contents when both sides share one object.
bool sameOrEqual(const GCountedPtr& a, const GCountedPtr& b)
{
    if (!a || !b)
        return !a && !b;
    return a.get() == b.get() || a->equalTo(b.get());
}

RWStoreTable* storeTableOf(RWvostream& s)
{
    return s.storeTable();
}

RWStoreTable* storeTableOf(RWFile& f)
{
    return f.storeTable();
}

} // namespace

// ---- Construction --------------------------------------------------------------

GPeripheral::GPeripheral() : GPeripheral(std::uint32_t{0}) {}

GPeripheral::GPeripheral(const std::uint32_t& key)
    : GAttribute(key), state_(new GState(SettingKey::peripheralState)),
      defaultState_(new GState(SettingKey::peripheralState)),
      configuration_(new GConfiguration(SettingKey::configuration))
{
}

GPeripheral::GPeripheral(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                         const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                         std::int32_t proxyMode)
    : GAttribute(key), name_(name), addOnListKey_(addOnListKey), proxyKind_(proxyKind), proxyMode_(proxyMode)
{
    // The default state must be in place before reset, which builds the current state as a deep
    // copy of it. Both setters also write the peripheral state key into the object they are given.
    setConfiguration(configuration ? configuration : new GConfiguration(SettingKey::configuration));
    setDefaultState(defaultState ? defaultState : new GState(SettingKey::peripheralState));
    setState(new GState(SettingKey::peripheralState));
    reset();
}

// The copy shares the states and the configuration with its source through counted holders.
// Observers, output channel, job mode and cached sub-states are not taken over; deepCopy is the
// way to states that are not shared.
GPeripheral::GPeripheral(const GPeripheral& other)
    : GAttribute(other), name_(other.name_), addOnListKey_(other.addOnListKey_), proxyKind_(other.proxyKind_),
      proxyMode_(other.proxyMode_), state_(other.state_), defaultState_(other.defaultState_),
      configuration_(other.configuration_), active_(other.active_)
{
}

GPeripheral& GPeripheral::operator=(const GPeripheral& other)
{
    // An equal source also ends here, so the output channel, the cached sub-states and the job
    // mode survive such an assignment.
    if (this == &other || equalTo(&other))
        return *this;
    GAttribute::operator=(other);
    name_ = other.name_;
    addOnListKey_ = other.addOnListKey_;
    proxyKind_ = other.proxyKind_;
    proxyMode_ = other.proxyMode_;
    active_ = other.active_;
    state_ = other.state_;
    defaultState_ = other.defaultState_;
    configuration_ = other.configuration_;
    MPersistentComposite::noteChange();
    // What belonged to the old contents goes: the channel, the cached sub-states, which point into
    // the state just replaced, and the job mode. The observers stay.
    dropOutputChannel();
    forgetSubStates();
    jobMode_ = idle;
    return *this;
}

GPeripheral::~GPeripheral()
{
    MPersistentComposite::noteChange(); // searches may have passed through it
    dropOutputChannel();
}

// ---- Collectable protocol ---------------------------------------------------------

std::uint32_t GPeripheral::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // Mirrors saveParts: 4 bytes for the version and 12 for the add-on list key, proxy kind and
    // proxy mode. Two observers take 5 + 2 * 6 = 17 bytes, whether they are written as references
    // or as nil.
    return GAttribute::binaryStoreSize() + 4 + defaultState_.recursiveStoreSize() +
           state_.recursiveStoreSize() + configuration_.recursiveStoreSize() + listHeaderSize +
           observerRecordSize * rwbytes::clampTo<std::uint32_t>(observers_.size()) + name_.binaryStoreSize() +
           12;
}

// The order of writing is the stored form: restoreParts reads the same sequence, and
// binaryStoreSize must count each item.
template <typename Out> void GPeripheral::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    defaultState_.recursiveSaveOn(out);
    state_.recursiveSaveOn(out);
    configuration_.recursiveSaveOn(out);

    // An observer is a link to a peripheral stored elsewhere in the same
    // operation (a parent in its chain); it is never stored for its own sake.
    gstored::put(out, listTag);
    gstored::put(out, rwbytes::clampTo<std::uint32_t>(observers_.size()));
    const RWStoreTable* table = storeTableOf(out);
    for (const GPeripheral* observer : observers_) {
        // The number is the observer's place among the objects of this operation, which the
        // restore uses as an index into its read table. An observer without a number is written as
        // nil, and its link is gone after a restore.
        std::int64_t number = table ? table->find(observer) : -1;
        if (number >= 0) {
            gstored::put(out, referenceRecord);
            gstored::put(out, static_cast<std::uint32_t>(number));
        } else {
            gstored::put(out, nilRecord);
            gstored::put(out, std::uint32_t{0});
        }
    }

    gstored::put(out, name_);
    gstored::put(out, addOnListKey_);
    gstored::put(out, proxyKind_);
    gstored::put(out, proxyMode_);
}

template <typename In> void GPeripheral::restoreObservers(In& in)
{
    MPersistentComposite::noteChange();
    // The old links go before anything is read, so a failed read leaves a shorter or empty list,
    // not a mix of old and new.
    observers_.clear();
    char tag = 0;
    if (!gstored::get(in, tag))
        return;
    // Each peripheral has a list of its own: a list stored before in the
    // same operation is never this one. Damaged input
    // fails the source, as a short read does; the record restore then drops
    // the half-read peripheral.
    if (tag != listTag) {
        gstored::fail(in);
        return;
    }
    std::uint32_t count = 0;
    // The count comes from the input, so it is checked against the record size before the loop
    // relies on it.
    if (!gstored::get(in, count) || !gstored::fits(in, count, observerRecordSize))
        return;
    const RWReadTable* table = in.readTable();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t record = 0;
        std::uint32_t value = 0;
        if (!gstored::get(in, record) || !gstored::get(in, value))
            return;
        // The writer's placeholder for an observer that had no number; any other value with a nil
        // record fails below.
        if (record == nilRecord && value == 0)
            continue;
        // Without a read table no reference can be resolved, so each one fails the source. The
        // bound keeps the index inside the table.
        if (record != referenceRecord || !table || value >= table->entries.size()) {
            gstored::fail(in);
            return;
        }
        // The observer may still be being read (a parent restoring its
        // children): a link, unlike an owner, may point to it.
        RWCollectable* object = table->entries[value].object;
        if (!object)
            continue; // dropped earlier in this restore
        // The number may name any object of the operation, so its class is checked before it
        // becomes a link.
        auto* observer = dynamic_cast<GPeripheral*>(object);
        if (!observer) {
            gstored::fail(in);
            return;
        }
        // A link that closes a cycle would make every configuration change
        // go round the cycle: such input is not what a chain stores.
        if (observer != this && !reachableFrom(observer))
            observers_.push_back(observer);
    }
}

template <typename In> void GPeripheral::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;

    // These three are read straight into the members, so from here on a failure cannot bring the
    // old states back. The code below therefore makes sure that usable ones are in place before it
    // returns.
    RWCollectable::recursiveRestoreFrom(in, &defaultState_);
    RWCollectable::recursiveRestoreFrom(in, &state_);
    RWCollectable::recursiveRestoreFrom(in, &configuration_);
    MPersistentComposite::noteChange();
    // The cached sub-states belong to the state that was just replaced, and they must be gone
    // before any of the returns below.
    forgetSubStates();
    // The job must be playable whatever the input held.
    if (!defaultState_)
        defaultState_ = new GState(SettingKey::peripheralState);
    if (!state_)
        state_ = new GState(SettingKey::peripheralState);
    // state, defaultState and configuration use static_cast on these holders, so a wrong class
    // must not stay in them. A missing configuration is allowed, a missing state was filled in
    // above.
    const bool statesSound = dynamic_cast<GState*>(defaultState_.get()) &&
                             dynamic_cast<GState*>(state_.get()) &&
                             (!configuration_ || dynamic_cast<GConfiguration*>(configuration_.get()));
    if (!statesSound) {
        // One object of the wrong class discards all three, since the rest of such a record cannot
        // be relied on either.
        defaultState_ = new GState(SettingKey::peripheralState);
        state_ = new GState(SettingKey::peripheralState);
        configuration_ = new GConfiguration(SettingKey::configuration);
        gstored::fail(in);
        return;
    }
    // A source that failed earlier stops here, with usable states but with the observers, name and
    // proxy fields as they were.
    if (!gstored::good(in))
        return;

    restoreObservers(in);
    RWCString name;
    if (!gstored::get(in, name))
        return;
    name_ = std::move(name);
    forgetSubStates();
    jobMode_ = idle;

    std::uint32_t addOnListKey = 0;
    std::int32_t proxyKind = 0;
    std::int32_t proxyMode = 0;
    // Read into locals first: a short read leaves all three members unchanged instead of replacing
    // only some.
    if (!gstored::get(in, addOnListKey) || !gstored::get(in, proxyKind) || !gstored::get(in, proxyMode))
        return;
    addOnListKey_ = addOnListKey;
    proxyKind_ = proxyKind;
    proxyMode_ = proxyMode;
}

GSTORED_FORM_DEFINE(GPeripheral)

int GPeripheral::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GPeripheral, id);
}

int GPeripheral::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GPeripheral*>(other);
    if (!o || !GAttribute::equalTo(other))
        return 0;
    // Observers are compared as pointers and in order, so two peripherals watched by equal but
    // different objects are unequal. The output channel takes no part.
    return o->name_ == name_ && o->jobMode_ == jobMode_ && o->addOnListKey_ == addOnListKey_ &&
                   o->proxyKind_ == proxyKind_ && o->proxyMode_ == proxyMode_ && o->active_ == active_ &&
                   o->observers_ == observers_ && sameOrEqual(o->defaultState_, defaultState_) &&
                   sameOrEqual(o->state_, state_) && sameOrEqual(o->configuration_, configuration_)
               ? 1
               : 0;
}

void GPeripheral::clearEmbeddedSerials()
{
    GAttribute::clearEmbeddedSerials();
    // The held objects are reached from here, and empty holders are skipped, as the configuration
    // may be null.
    for (const GCountedPtr* held : {&defaultState_, &state_, &configuration_})
        if (GObject* object = held->get())
            object->clearSerials();
}

GObject* GPeripheral::deepCopy() const
{
    auto* result = dynamic_cast<GPeripheral*>(static_cast<RWCollectable*>(copy()));
    if (!result)
        return nullptr;
    // Each holder gets an object of its own in place of the one it has after the copy, so playing
    // a job on the result cannot alter this peripheral's state. The sub-states are forgotten so
    // that the result finds them in its own new state.
    result->state_ = state_.deepCopyTarget();
    result->defaultState_ = defaultState_.deepCopyTarget();
    result->configuration_ = configuration_.deepCopyTarget();
    result->forgetSubStates();
    return result;
}

// ---- Attribute -----------------------------------------------------------------------

std::int16_t GPeripheral::accept(GPeripheral* peripheral)
{
    // Here this peripheral is the one being visited: each member of its state is applied to the
    // given peripheral. All members are visited even after a failure, and the last non-zero code
    // is returned: codes 0, 5, 0, 7, 0 give 7.
    GState* current = state();
    if (!peripheral || !current)
        return 0;
    std::int16_t result = 0;
    // The number of entries is read again on each round, because a visit may add or remove
    // members.
    for (std::uint32_t i = 0; i < rwbytes::clampTo<std::uint32_t>(current->entries()); ++i) {
        GCountedPtr member(current->at(i)); // the visit may change the state
        std::int16_t r = static_cast<GAttribute*>(member.get())->accept(peripheral);
        if (r != 0)
            result = r;
    }
    setChanged(0);
    return result;
}

// ---- Playing commands ---------------------------------------------------------------

GCommand* GPeripheral::process(GCommand* command)
{
    // The counted reference keeps the command alive while visits and replacements run. An inactive
    // peripheral hands the command back unplayed.
    GCommandRef current(command);
    if (command && isActive()) {
        GCommand* leaf = command;
        // A leaf is asked once what it is: every command of a page passes here.
        if (command->isComposite()) {
            // The children have gone through process one by one, so a composite that comes back is
            // not dispatched again. If a leaf comes back instead, such as an error command, it
            // goes on to the check below.
            current = processComposite(current);
            leaf = current.get();
            if (leaf && leaf->isComposite())
                leaf = nullptr;
        }
        const RWClassID id = leaf ? leaf->isA() : GClassId::GNoCommand;
        if (id != GClassId::GNoCommand && id != GClassId::GErrorCommand) {
            if (auto* commandState = kindCast<GAttribute>(leaf->state(), GClassId::GAttribute)) {
                // The attributes are merged and visited before the command, so that the command's
                // own visit already finds its settings in effect. The key is taken first because
                // the next two calls work on the state it selects.
                const std::uint32_t key = commandState->key();
                mergeState(commandState);
                applyStateChanges(key);
            }
            current = dispatch(current);
        }
    }
    // Hand the result over without deleting it: either another holder keeps
    // it, or the caller becomes its owner.
    GCommand* result = current.get();
    (void)current.exchange(nullptr);
    return result;
}

GCommandRef GPeripheral::dispatch(GCommandRef& command)
{
    GCommand* visited = command.get();
    if (!visited)
        return command;
    // The command calls back the visit method for its class. A non-zero code is wrapped in an
    // error command that also receives the failed command; the cast keeps the bits, so -1 is
    // carried as 65535.
    std::int16_t code = visited->accept(this);
    if (code != 0)
        command = GCommandRef(new GErrorCommand(static_cast<std::uint16_t>(code), visited, 0));
    return command;
}

GCommandRef GPeripheral::processComposite(GCommandRef& command)
{
    // Played as one that passes the composite on to a later player, so results are written back.
    return playComposite(command, false);
}

GCommandRef GPeripheral::playComposite(GCommandRef& command, bool lastPlayer)
{
    GCommand* composite = command.get();
    if (!composite || !composite->isComposite())
        return command;
    const bool onDisk = composite->isA() == GClassId::GCommandCompositeOnDisk;
    // A page file played for the last time goes with its page: writing the
    // results back would be bytes no one reads.
    const auto* page = onDisk ? static_cast<const GCommandCompositeOnDisk*>(composite) : nullptr;
    // Results are dropped in one case only: a page on disk, played by its last player and marked
    // as played once. Composites in memory always take their results back.
    const bool writesBack = !(page && lastPlayer && page->playedOnce());
    // Such a page's earlier players leave their results in memory for the
    // last one (GCommandCompositeOnDisk::newPlayingIterator).
    std::unique_ptr<GObjectIterator> it(
        page ? page->newPlayingIterator(lastPlayer ? GCommandCompositeOnDisk::Playing::last
                                                   : GCommandCompositeOnDisk::Playing::passedOn)
             : composite->newIterator());
    // The active flag is tested before each child, so a child that deactivates the peripheral ends
    // the loop and the remaining children stay unplayed.
    while (it && isActive()) {
        GCountedPtr stored; // keeps a child read back from a file alive
        GCommandRef child;
        if (onDisk) {
            // One hold of the on-disk lock for the step, the class id and the
            // read, which would each take it anew for every record.
            MOnDiskLock lock;
            if (!(*it)())
                break;
            // Decided from the class id before the record is read, so a skipped child costs no
            // read and stays stored as it is.
            if (const RWClassID id = it->currentClassId(); id != GObjectIterator::noClassId && (passesUnread(id) || passesUnreadComposite(id, *it)))
                continue;
            stored = it->current();
            child = GCommandRef(kindCast<GCommand>(stored.get(), GClassId::GCommand));
        } else {
            if (!(*it)())
                break;
            // A child in memory belongs to the composite, so the iterator's pointer is enough and
            // nothing needs to be read back.
            child = GCommandRef(kindCast<GCommand>(it->key(), GClassId::GCommand));
        }
        // An element that is not a command is left in place and not played.
        if (!child)
            continue;

        GCommandRef result(process(child.get()));
        if (!result)
            continue;
        // Class ids name one class each: cheaper than dynamic_cast per child.
        if (result->isA() == GClassId::GErrorCommand) {
            auto* error = static_cast<GErrorCommand*>(result.get());
            // The failed child stays as it was and the later children are not
            // played; the failure reaches the caller instead of a composite
            // that looks printed.
            return GCommandRef(new GErrorCommand(error->errorCode(), composite, 0));
        }
        if (!writesBack)
            continue;
        // A replaced command is a different object. A composite changed in place comes back as the
        // same object and would look unchanged, so its own modified mark is asked too.
        const bool changed = result.get() != child.get() || result->notEqualTo(child.get()) ||
                             (result->isA() == GClassId::GCommandComposite &&
                              static_cast<GCommandComposite*>(result.get())->isModified());
        if (!changed)
            continue;
        if (onDisk)
            it->replaceCurrent(GCountedPtr(result.get()));
        else
            it->replaceCurrent(result.get());
    }
    // Held-back pages are played one at a time: what this page's players
    // left in memory goes now, not with the whole document.
    if (page && !writesBack) {
        // The iterator works on the page, so it is destroyed before the page lets go of what it
        // kept for playing.
        it.reset();
        static_cast<GCommandCompositeOnDisk*>(composite)->finishPlaying();
    }
    return command;
}

bool GPeripheral::passesUnread(RWClassID) const
{
    // By default no class may be skipped, so each stored child is read and played. An override
    // returning true promises that this peripheral has nothing to do for that class.
    return false;
}

bool GPeripheral::passesUnreadComposite(RWClassID, const GObjectIterator&) const
{
    // The same default for stored composites; the iterator is passed so that an override can
    // decide by more than the class id.
    return false;
}

void GPeripheral::mergeState(GAttribute* state)
{
    if (!state)
        return;
    const std::uint32_t key = state->key();
    // One of the three sub-state keys selects that sub-state as the target; with any other key the
    // attribute is merged into the whole state.
    if (GAttribute* target = stateFor(key)) {
        target->merge(state);
    } else if (GState* current = this->state()) {
        current->append(state);
    }
}

void GPeripheral::applyStateChanges(const std::uint32_t& stateKeyRef)
{
    // The key is copied because the reference may point into an attribute that the visits below
    // change or release.
    const std::uint32_t key = stateKeyRef;
    GCountedPtr held(stateFor(key)); // kept alive while the visits run
    auto* sub = kindCast<GAttributeComposite>(held.get(), GClassId::GAttributeComposite);
    if (!sub)
        return;

    if (key == SettingKey::graphicState) {
        auto* transform = kindCast<GTransformAttribute>(sub->findByClassId(GClassId::GTransformAttribute),
                                                        GClassId::GTransformAttribute);
        // A changed transform is visited before the other members, and then all of them are marked
        // changed so that the loop below visits them again under the new transform. Its own mark
        // is cleared last, since markAllChanged would otherwise bring it round a second time.
        if (transform && transform->changed()) {
            GCountedPtr keep(transform);
            transform->accept(this);
            sub->markAllChanged();
            transform->setChanged(0);
        }
    }

    // Most members are unchanged: only one that is visited is held, and the
    // count is read again after a visit only, as a visit may change the state.
    std::uint32_t count = rwbytes::clampTo<std::uint32_t>(sub->entries());
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!sub->at(i)->changed())
            continue;
        GCountedPtr member(sub->at(i));
        static_cast<GAttribute*>(member.get())->accept(this);
        count = rwbytes::clampTo<std::uint32_t>(sub->entries());
    }
}

// Maps a key to its cache slot. Null means that the key has no sub-state of its own, and stateFor
// then answers with the whole state.
GCountedPtr* GPeripheral::subStateSlot(std::uint32_t key) noexcept
{
    switch (key) {
    case SettingKey::graphicState:
        return &graphicState_;
    case SettingKey::pageState:
        return &pageState_;
    case SettingKey::documentState:
        return &documentState_;
    default:
        return nullptr;
    }
}

// Must follow each replacement of the state. The slots hold counted references, so a stale one
// would stay alive unnoticed and collect merges that never reach the new state.
void GPeripheral::forgetSubStates() noexcept
{
    graphicState_ = GCountedPtr();
    pageState_ = GCountedPtr();
    documentState_ = GCountedPtr();
}

GAttribute* GPeripheral::stateFor(const std::uint32_t& keyRef)
{
    const std::uint32_t key = keyRef;
    GState* current = state();
    GCountedPtr* slot = subStateSlot(key);
    if (!slot)
        return current;
    // The usual path once a sub-state has been used: no search through the state.
    if (*slot)
        return static_cast<GAttribute*>(slot->get());
    if (!current)
        return nullptr;
    // First use since the slots were emptied: the sub-state is looked up by key. If the state has
    // none, a new one is created, appended to the state and kept in the slot, so a non-null state
    // always yields a target.
    GCountedPtr sub(dynamic_cast<GAttribute*>(current->findByKey(key)));
    if (!sub) {
        sub = new GState(key);
        current->append(sub.get());
    }
    *slot = sub;
    return static_cast<GAttribute*>(sub.get());
}

// ---- States and configuration ---------------------------------------------------------

void GPeripheral::setDefaultState(GState* state)
{
    // Null stands for an empty state. The key is then written into the object itself, so a state
    // passed in by the caller has its own key overwritten.
    if (!state)
        state = new GState;
    state->setKey(SettingKey::peripheralState);
    defaultState_ = state;
}

std::int32_t GPeripheral::setState(GState* state)
{
    if (!state)
        state = new GState;
    state->setKey(SettingKey::peripheralState);
    state_ = state;
    // The sub-states of the previous state must not receive merges meant for this one.
    forgetSubStates();
    return 0;
}

void GPeripheral::setConfiguration(GConfiguration* configuration)
{
    // Null is stored as it is, so configuration() may return null. Observers are told after the
    // exchange and therefore see the new configuration.
    configuration_ = configuration;
    MPersistentComposite::noteChange();
    configurationChanged(this);
}

GState* GPeripheral::takeDefaultState()
{
    // An empty state takes the place of the one handed out, so defaultState() does not become null
    // through this call.
    return static_cast<GState*>(defaultState_.reset(new GState(SettingKey::peripheralState)));
}

GState* GPeripheral::takeState()
{
    // The cached references go first, so that this peripheral keeps no hold on parts of the state
    // it hands out.
    forgetSubStates();
    return static_cast<GState*>(state_.reset(new GState(SettingKey::peripheralState)));
}

GConfiguration* GPeripheral::takeConfiguration()
{
    auto* old =
        static_cast<GConfiguration*>(configuration_.reset(new GConfiguration(SettingKey::configuration)));
    // The replacement is already in place when the observers are told, and the old configuration
    // is returned only after they have all run.
    MPersistentComposite::noteChange();
    configurationChanged(this);
    return old;
}

void GPeripheral::reset()
{
    activate();
    // Lets go of the old state before the copy is built, so the two need not exist side by side.
    state_ = GCountedPtr();
    // A deep copy, because playing merges into the state: with a shared object the settings of one
    // job would end up in the default of the next.
    GObject* fresh = defaultState_.deepCopyTarget();
    state_ = fresh ? fresh : new GState(SettingKey::peripheralState);
    forgetSubStates();
    configurationChanged(this);
    // An owned channel is deleted here, so a channel for the next job has to be set after reset.
    dropOutputChannel();
}

void GPeripheral::setName(RWCString name)
{
    name_ = std::move(name);
}

GState* GPeripheral::state() const
{
    return static_cast<GState*>(state_.get());
}

GState* GPeripheral::defaultState() const
{
    return static_cast<GState*>(defaultState_.get());
}

GConfiguration* GPeripheral::configuration() const
{
    return static_cast<GConfiguration*>(configuration_.get());
}

RWCString GPeripheral::name() const
{
    return name_;
}

// ---- Observers -------------------------------------------------------------------------

void GPeripheral::addObserver(GPeripheral* observer)
{
    // Observing itself would report each change to itself without end.
    if (observer && observer != this)
        observers_.push_back(observer);
    // The list holds plain pointers without a count, so an observer has to be removed before it is
    // destroyed. One added twice is in the list twice and is told twice.
    MPersistentComposite::noteChange();
}

void GPeripheral::removeObserver(GPeripheral* observer)
{
    // Takes out the first match only, so an observer added twice needs two removals. One that is
    // not in the list changes nothing there.
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it != observers_.end())
        observers_.erase(it);
    MPersistentComposite::noteChange();
}

// Follows the observer links from the given peripheral and tells whether they lead to this one. If
// B already lists A as an observer, the search for A starting at B finds it, and restoreObservers
// then does not add B to A's list. The set of peripherals already seen ends the search even when
// the links contain a cycle.
bool GPeripheral::reachableFrom(const GPeripheral* from) const
{
    std::vector<const GPeripheral*> pending{from};
    std::unordered_set<const GPeripheral*> seen;
    while (!pending.empty()) {
        const GPeripheral* p = pending.back();
        pending.pop_back();
        if (p == this)
            return true;
        if (!seen.insert(p).second)
            continue;
        pending.insert(pending.end(), p->observers_.begin(), p->observers_.end());
    }
    return false;
}

void GPeripheral::configurationChanged(GPeripheral*)
{
    // Observers that observe each other would tell each other for ever.
    if (notifying_)
        return;
    notifying_ = true;
    // Clears the flag on every way out, an exception from an observer included; left set, it would
    // silence all later changes.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{notifying_};
    // A copy: an observer may register or leave while it is told.
    const std::vector<GPeripheral*> observers = observers_;
    // An observer that leaves during this round is still told, since the loop runs over the copy;
    // it must stay alive until the round ends. Each level passes itself on as the source, not the
    // peripheral where the change began.
    for (GPeripheral* observer : observers)
        observer->configurationChanged(this);
}

// ---- Job mode and page scale ---------------------------------------------------------------

void GPeripheral::setInDocument()
{
    jobMode_ = inDocument;
}

void GPeripheral::setInPage()
{
    jobMode_ = inPage;
}

void GPeripheral::setIdle()
{
    jobMode_ = idle;
}

int GPeripheral::isInDocument() const
{
    // Exact match on the mode: while a page is open this returns 0, although the page lies within
    // a document.
    return jobMode_ == inDocument ? 1 : 0;
}

int GPeripheral::isInPage() const
{
    return jobMode_ == inPage ? 1 : 0;
}

int GPeripheral::canReportPageScale() const
{
    return 0;
}

GScaleFactors GPeripheral::pageScale(GAttributeComposite*, GAttributeComposite*, std::uint32_t,
                                     std::uint32_t*)
{
    // Goes with canReportPageScale returning 0: the base has no scale to give, and zero factors
    // must not be used as one.
    return GScaleFactors(0.0f, 0.0f);
}

std::optional<std::int16_t> GPeripheral::sheetDuplex(GAttributeComposite*, GRenderSession*,
                                                     std::optional<std::int16_t> duplex)
{
    // The base has no say in duplexing, so the caller's choice comes back unchanged, also when it
    // is empty.
    return duplex;
}

// ---- Output channel -----------------------------------------------------------------------

void GPeripheral::setOutputChannel(GOutputChannel* channel, ChannelOwnership ownership)
{
    // Setting the same channel again must not delete it; then only the ownership changes.
    if (channel != channel_)
        dropOutputChannel();
    channel_ = channel;
    // A null channel is never marked as owned.
    ownsChannel_ = channel && ownership == ChannelOwnership::owned ? 1 : 0;
}

void GPeripheral::dropOutputChannel() noexcept
{
    // The member is emptied before the delete, so code that runs during the channel's destruction
    // finds no channel here instead of one half destroyed. A borrowed channel is only forgotten.
    GOutputChannel* channel = std::exchange(channel_, nullptr);
    if (ownsChannel_)
        delete channel;
    ownsChannel_ = 0;
}

// ---- Visit operations: the base accepts everything. --------------------------

std::int16_t GPeripheral::visitArcGraphic(GArcGraphic*)
{
    // Zero means accepted: dispatch then returns the command as it is. An override that returns
    // another value makes process yield an error command, which ends the composite being played.
    return 0;
}

std::int16_t GPeripheral::visitChordGraphic(GChordGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitEllipseGraphic(GEllipseGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitEndScanLine(GEndScanLine*)
{
    return 0;
}

std::int16_t GPeripheral::visitPathGraphic(GPathGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitPieGraphic(GPieGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitPolyBezierGraphic(GPolyBezierGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitPolyBezierToGraphic(GPolyBezierToGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitPolyLineGraphic(GPolyLineGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitPolyLineToGraphic(GPolyLineToGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitPolygonGraphic(GPolygonGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitRectangleGraphic(GRectangleGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitRasterGraphic(GRasterGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitRoundedRectangleGraphic(GRoundedRectangleGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitScanLineGraphic(GScanLineGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitStartScanLine(GStartScanLine*)
{
    return 0;
}

std::int16_t GPeripheral::visitTextStringGraphic(GTextStringGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitDownloadFace(GDownloadFace*)
{
    return 0;
}

std::int16_t GPeripheral::visitDocumentStart(GDocumentStart*)
{
    // The job mode follows the start and end commands. An override that does not call this version
    // has to set the mode itself, or isInDocument and isInPage go wrong.
    setInDocument();
    return 0;
}

std::int16_t GPeripheral::visitDocumentEnd(GDocumentEnd*)
{
    setIdle();
    return 0;
}

std::int16_t GPeripheral::visitManualDuplexFirstHalf(GManualDuplexFirstHalf*)
{
    return 0;
}

std::int16_t GPeripheral::visitPageStart(GPageStart*)
{
    setInPage();
    return 0;
}

std::int16_t GPeripheral::visitPageEnd(GPageEnd*)
{
    // Back to the document and not to idle, since more pages may follow; only the document's end
    // or an abort makes the peripheral idle.
    setInDocument();
    return 0;
}

std::int16_t GPeripheral::visitJobAbort(GJobAbort*)
{
    // The mode is idle even if the channel then reports a failure. Only an owned channel is
    // aborted; a borrowed one is left to its owner.
    setIdle();
    if (ownsChannel_ && channel_)
        return static_cast<std::int16_t>(channel_->abort());
    return 0;
}

std::int16_t GPeripheral::visitErrorCommand(GErrorCommand*)
{
    // process does not dispatch error commands, so an error is not wrapped in another error on its
    // way to the caller.
    return 0;
}

std::int16_t GPeripheral::visitPassThroughCommand(GPassThroughCommand*)
{
    return 0;
}

std::int16_t GPeripheral::visitDownloadHeaderCommand(GDownloadHeaderCommand*)
{
    return 0;
}

std::int16_t GPeripheral::visitTextGraphic(GTextGraphic*)
{
    return 0;
}

std::int16_t GPeripheral::visitReserved(GObject*)
{
    return 0;
}

std::int16_t GPeripheral::visitBrush(GBrush*)
{
    // The attribute visits that follow are called for members of the state. When they come from
    // applyStateChanges their codes are ignored, so a failure reported here does not stop the
    // command.
    return 0;
}

std::int16_t GPeripheral::visitCap(GCap*)
{
    return 0;
}

std::int16_t GPeripheral::visitClipToPage(GClipToPage*)
{
    return 0;
}

std::int16_t GPeripheral::visitClipToPath(GClipToPath*)
{
    return 0;
}

std::int16_t GPeripheral::visitClipToRectangle(GClipToRectangle*)
{
    return 0;
}

std::int16_t GPeripheral::visitClipToSingleRectangle(GClipToSingleRectangle*)
{
    return 0;
}

std::int16_t GPeripheral::visitColorMap(GColorMap*)
{
    return 0;
}

std::int16_t GPeripheral::visitDashedPen(GDashedPen*)
{
    return 0;
}

std::int16_t GPeripheral::visitFillMode(GFillMode*)
{
    return 0;
}

std::int16_t GPeripheral::visitHalftone(GHalftone*)
{
    return 0;
}

std::int16_t GPeripheral::visitJoint(GJoint*)
{
    return 0;
}

std::int16_t GPeripheral::visitMiterJoint(GMiterJoint*)
{
    return 0;
}

std::int16_t GPeripheral::visitNoBrush(GNoBrush*)
{
    return 0;
}

std::int16_t GPeripheral::visitNoPen(GNoPen*)
{
    return 0;
}

std::int16_t GPeripheral::visitPen(GPen*)
{
    return 0;
}

std::int16_t GPeripheral::visitRasterOperation(GRasterOperation*)
{
    return 0;
}

std::int16_t GPeripheral::visitValueAttribute(GValueAttribute*)
{
    return 0;
}

std::int16_t GPeripheral::visitStringAttribute(GStringAttribute*)
{
    return 0;
}

std::int16_t GPeripheral::visitEnumAttribute(GEnumAttribute*)
{
    return 0;
}

std::int16_t GPeripheral::visitRangeAttribute(GRangeAttribute*)
{
    return 0;
}

std::int16_t GPeripheral::visitZephrin(GZephrin*)
{
    return 0;
}

std::int16_t GPeripheral::visitPcl5e(GPcl5e*)
{
    return 0;
}

std::int16_t GPeripheral::visitPostScript(GPostScript*)
{
    return 0;
}

std::int16_t GPeripheral::visitPJL(GPJL*)
{
    return 0;
}

std::int16_t GPeripheral::visitMedia(GMedia*)
{
    return 0;
}

std::int16_t GPeripheral::visitTray(GTray*)
{
    return 0;
}

std::int16_t GPeripheral::visitTransformAttribute(GTransformAttribute*)
{
    // In the graphic state a changed transform comes here ahead of the other members, so an
    // override can set up what their visits depend on.
    return 0;
}

// ---- Free helpers ---------------------------------------------------------------------

void skipPastCommand(GObjectIterator& iterator, const GCommand* command)
{
    // Leaves the iterator on the first element equal to the command, so that the caller's next
    // step yields the one after it. With elements A, B, A and command A it stops at the first A. A
    // null command, or one with no equal, runs the iterator to its end.
    while (iterator()) {
        GCountedPtr stored = iterator.current(); // a fresh copy for stored children
        const GObject* element = stored ? stored.get() : iterator.key();
        // Compared by content, because an element read back from a file is a new object whose
        // address matches nothing.
        if (element && command && element->equalTo(command))
            return;
    }
}
