#include "GPeripheralComposite.h"

#include "GClassIds.h"
#include "GCommand.h"
#include "GCommandComposite.h"
#include "GCommandCompositeOnDisk.h"
#include "GCommandRef.h"
#include "GErrorCommand.h"
#include "GConfiguration.h"
#include "GObjectIterator.h"
#include "GPeripheralProxy.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStoredFields.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "MPersistentCompositeIterator.h"

#include <algorithm>
#include <array>
#include <memory>

GOBJECT_DEFINE(GPeripheralComposite)

namespace {

bool sameOrEqual(const GCountedPtr& a, const GCountedPtr& b)
{
    if (!a || !b)
        return !a && !b;
    return a.get() == b.get() || a->equalTo(b.get());
}

bool holds(const std::vector<GCountedPtr>& handles, const GObject* object)
{
    return std::any_of(handles.begin(), handles.end(),
                       [object](const GCountedPtr& h) { return h.get() == object; });
}

// True when `target` is `root` or one of its descendants (by address).
bool containsObject(const GObject* root, const GObject* target)
{
    std::vector<const GObject*> pending{root};
    while (!pending.empty()) {
        const GObject* node = pending.back();
        pending.pop_back();
        if (node == target)
            return true;
        if (!node->isComposite())
            continue;
        std::unique_ptr<GObjectIterator> it(node->newIterator());
        while (it && (*it)())
            if (const GObject* child = it->key())
                pending.push_back(child);
    }
    return false;
}

bool isStopCommand(const GCommand* command)
{
    return command && (command->isA() == GClassId::GNoCommand || command->isA() == GClassId::GErrorCommand);
}

// True for the composite a spooling filter hands on with pages it marked for
// one playing (GCommandCompositeOnDisk::playedOnce): the document start, the
// pages, then the document end or first half. A composite that starts with
// anything else is another filter's and is not looked into further.
bool holdsPagesPlayedOnce(const GCommand* command)
{
    if (!command || command->isA() != GClassId::GCommandComposite)
        return false;
    // Looked at without an iterator: other filters' composites pass here
    // for every command they answer.
    bool found = false;
    auto stopsAt = [](const GCountedPtr& child, void* foundFlag) -> int {
        const GObject* element = child.get();
        const RWClassID id = element ? element->isA() : GClassId::GNoCommand;
        if (id == GClassId::GCommandCompositeOnDisk) {
            if (!static_cast<const GCommandCompositeOnDisk*>(element)->playedOnce())
                return 0;
            *static_cast<bool*>(foundFlag) = true;
            return 1;
        }
        return id == GClassId::GDocumentStart || id == GClassId::GCommandComposite ? 0 : 1;
    };
    (void)static_cast<const GCommandComposite*>(command)->children().detect(stopsAt, &found);
    return found;
}

// Hands a played command to the caller the way GPeripheral::process does:
// without deleting it, so that either another holder keeps it or the
// caller becomes its owner.
GCommand* handOver(GCommandRef& current)
{
    GCommand* result = current.get();
    (void)current.exchange(nullptr);
    return result;
}

} // namespace

// Iterator that newIterator hands out: the child list's own, with a
// replaceCurrent that keeps the chain's observers and view right.
class GPeripheralComposite::ChildIterator : public GObjectIterator {
public:
    explicit ChildIterator(GPeripheralComposite& chain) : chain_(chain), list_(chain.children_) {}
    GObject* key() const override { return list_.key(); }
    void replaceCurrent(GObject* object) override
    {
        std::vector<GCountedPtr> before = chain_.childHandles();
        list_.replaceCurrent(object);
        chain_.resync(before);
    }
    using GObjectIterator::replaceCurrent;
    int operator()() override { return list_(); }
    void reset() override { list_.reset(); }

private:
    GPeripheralComposite& chain_;
    MPersistentCompositeIterator list_;
};

// ---- Construction ---------------------------------------------------------------

GPeripheralComposite::GPeripheralComposite() : GPeripheral()
{
    createOwnParts();
}

GPeripheralComposite::GPeripheralComposite(const std::uint32_t& key) : GPeripheral(key)
{
    createOwnParts();
}

GPeripheralComposite::GPeripheralComposite(const RWCString& name, GState* defaultState,
                                           GConfiguration* configuration, const std::uint32_t& key,
                                           const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                                           std::int32_t proxyMode)
    : GPeripheral(name, defaultState, configuration, key, addOnListKey, proxyKind, proxyMode)
{
    // What the caller gave becomes the chain's own: left in the view slot,
    // the next rebuild of the view would throw it away.
    ownDefaultState_ = GPeripheral::defaultState();
    ownState_ = GPeripheral::state();
    ownConfiguration_ = GPeripheral::configuration();
    GPeripheral::setConfiguration(new GConfiguration(SettingKey::configuration));
}

GPeripheralComposite::GPeripheralComposite(const GPeripheralComposite& other)
    : GPeripheral(other), children_(other.children_), jobList_(other.jobList_), ownState_(other.ownState_),
      ownDefaultState_(other.ownDefaultState_), ownConfiguration_(other.ownConfiguration_)
{
    // A view of its own, so that a change to one chain never shows in the other's.
    GPeripheral::setConfiguration(new GConfiguration(SettingKey::configuration));
}

GPeripheralComposite& GPeripheralComposite::operator=(const GPeripheralComposite& other)
{
    if (this == &other || equalTo(&other))
        return *this;
    stopObservingChildren();
    GPeripheral::operator=(other);
    children_ = other.children_;
    jobList_ = other.jobList_;
    jobPlay_.reset();
    ownState_ = other.ownState_;
    ownDefaultState_ = other.ownDefaultState_;
    ownConfiguration_ = other.ownConfiguration_;
    GPeripheral::setConfiguration(new GConfiguration(SettingKey::configuration));
    return *this;
}

GPeripheralComposite::~GPeripheralComposite()
{
    stopObservingChildren();
}

void GPeripheralComposite::createOwnParts()
{
    ownState_ = new GState(SettingKey::peripheralState);
    ownDefaultState_ = new GState(SettingKey::peripheralState);
    ownConfiguration_ = new GState(SettingKey::configuration);
    rebuildConfigurationView();
}

// ---- Collectable protocol ---------------------------------------------------------

std::uint32_t GPeripheralComposite::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // One statement per part: the record sizes must be taken in stored order.
    std::uint32_t size = GPeripheral::binaryStoreSize();
    size += 4;
    size += RWCollectable::recordStoreSize(&children_);
    size += ownState_.recursiveStoreSize();
    size += ownDefaultState_.recursiveStoreSize();
    size += ownConfiguration_.recursiveStoreSize();
    return size;
}

template <typename Out> void GPeripheralComposite::saveParts(Out& out) const
{
    GPeripheral::saveGuts(out);
    gstored::put(out, version());
    children_.recursiveSaveOn(out);
    ownState_.recursiveSaveOn(out);
    ownDefaultState_.recursiveSaveOn(out);
    ownConfiguration_.recursiveSaveOn(out);
}

template <typename In> void GPeripheralComposite::restoreParts(In& in)
{
    stopObservingChildren();
    clearJobList();
    GPeripheral::restoreGuts(in);
    if (acceptVersion(in, version(), OnFailedRead::refuse)) {
        if (RWCollectable::recursiveRestoreFrom(in, &children_) != &children_) {
            // Fail first: nothing read after this may refer to a child let go here.
            gstored::fail(in);
            children_.clear();
        }
        RWCollectable::recursiveRestoreFrom(in, &ownState_);
        RWCollectable::recursiveRestoreFrom(in, &ownDefaultState_);
        RWCollectable::recursiveRestoreFrom(in, &ownConfiguration_);
        bool sound = true;
        if (!dynamic_cast<GState*>(ownState_.get())) {
            ownState_ = new GState(SettingKey::peripheralState);
            sound = false;
        }
        if (!dynamic_cast<GState*>(ownDefaultState_.get())) {
            ownDefaultState_ = new GState(SettingKey::peripheralState);
            sound = false;
        }
        if (!dynamic_cast<GState*>(ownConfiguration_.get()) &&
            !dynamic_cast<GConfiguration*>(ownConfiguration_.get())) {
            ownConfiguration_ = new GState(SettingKey::configuration);
            sound = false;
        }
        if (!sound)
            gstored::fail(in);
    }

    // A restored child that is no peripheral stays in the list (a later
    // record of this restore may refer to it) but never plays.
    observeChildren();

    if (!GPeripheral::configuration()) {
        // A view is needed; the observers (a parent still being read) must not
        // hear of it before their own restore is done.
        const std::vector<GPeripheral*> observers = GPeripheral::observers();
        for (GPeripheral* observer : observers)
            removeObserver(observer);
        GPeripheral::setConfiguration(new GConfiguration(SettingKey::configuration));
        for (GPeripheral* observer : observers)
            addObserver(observer);
    }
    // The view stays as stored until the next change rebuilds it: emptying it
    // now could free an object that a later record of this restore refers to.
}

GSTORED_FORM_DEFINE(GPeripheralComposite)

std::uint32_t GPeripheralComposite::restoredTreeSize() const
{
    return children_.restoredTreeSize();
}

int GPeripheralComposite::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GPeripheral::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GPeripheralComposite*>(other);
    return o && sameOrEqual(o->ownState_, ownState_) && sameOrEqual(o->ownDefaultState_, ownDefaultState_) &&
                   sameOrEqual(o->ownConfiguration_, ownConfiguration_) && o->jobList_.equalTo(&jobList_) &&
                   o->children_.equalTo(&children_)
               ? 1
               : 0;
}

void GPeripheralComposite::clearEmbeddedSerials()
{
    GPeripheral::clearEmbeddedSerials();
    children_.setSerial(0); // the children themselves are cleared as this one's
    for (const GCountedPtr* held : {&ownState_, &ownDefaultState_, &ownConfiguration_})
        if (GObject* object = held->get())
            object->clearSerials();
}

GObject* GPeripheralComposite::deepCopy() const
{
    std::unique_ptr<GObject> base(GPeripheral::deepCopy());
    auto* result = dynamic_cast<GPeripheralComposite*>(base.get());
    if (!result)
        return nullptr;
    base.release();
    // GPeripheral::deepCopy gave the copy states of its own; where this
    // chain shares one object between its two slots, so does the copy.
    result->ownDefaultState_ = ownDefaultState_.get() == GPeripheral::defaultState()
                                   ? GCountedPtr(result->GPeripheral::defaultState())
                                   : GCountedPtr(ownDefaultState_.deepCopyTarget());
    result->ownState_ = ownState_.get() == GPeripheral::state() ? GCountedPtr(result->GPeripheral::state())
                                                                : GCountedPtr(ownState_.deepCopyTarget());
    result->ownConfiguration_ = ownConfiguration_.deepCopyTarget();
    result->clearJobList();
    result->children_.clear();
    for (const GCountedPtr& child : childHandles())
        result->children_.append(child->deepCopy());
    result->observeChildren();
    result->rebuildConfigurationView();
    return result;
}

// ---- Children ------------------------------------------------------------------------

std::vector<GCountedPtr> GPeripheralComposite::childHandles() const
{
    std::vector<GCountedPtr> handles;
    handles.reserve(static_cast<std::size_t>(children_.entries()));
    MPersistentCompositeIterator it(const_cast<MPersistentComposite&>(children_));
    while (it())
        handles.emplace_back(it.key());
    return handles;
}

void GPeripheralComposite::observeChildren()
{
    for (GCountedPtr& handle : childHandles())
        if (auto* child = dynamic_cast<GPeripheral*>(handle.get())) {
            // Once, whatever the stored observer list of the child held.
            child->removeObserver(this);
            child->addObserver(this);
        }
}

void GPeripheralComposite::stopObservingChildren()
{
    for (GCountedPtr& handle : childHandles())
        if (auto* child = dynamic_cast<GPeripheral*>(handle.get()))
            child->removeObserver(this);
}

bool GPeripheralComposite::admits(const GPeripheral* peripheral) const
{
    // A chain inside itself would play each command without end.
    return !containsObject(peripheral, this);
}

void GPeripheralComposite::adopt(GObject* object, bool atFront)
{
    if (!object)
        return;
    auto* peripheral = dynamic_cast<GPeripheral*>(object);
    if (!peripheral) {
        GCountedPtr letGo(object); // deleted unless a counted holder has it
        return;
    }
    // A chain or an ancestor of it stays with the caller, who may well
    // hold it without a count.
    if (!admits(peripheral))
        return;
    GCountedPtr held(peripheral); // a child refused at the list's limit is let go
    const int before = children_.entries();
    if (atFront)
        children_.prepend(peripheral);
    else
        children_.append(peripheral);
    if (children_.entries() == before)
        return;
    peripheral->addObserver(this);
    configurationChanged(this);
}

void GPeripheralComposite::append(GObject* object)
{
    adopt(object, false);
}

void GPeripheralComposite::prepend(GObject* object)
{
    adopt(object, true);
}

void GPeripheralComposite::resync(const std::vector<GCountedPtr>& before)
{
    std::vector<GCountedPtr> after = childHandles();
    bool changed = false;
    for (const GCountedPtr& old : before)
        if (!holds(after, old.get())) {
            if (auto* p = dynamic_cast<GPeripheral*>(old.get()))
                p->removeObserver(this);
            changed = true;
        }
    std::vector<GCountedPtr> kept;
    bool dropped = false;
    for (const GCountedPtr& now : after) {
        auto* p = dynamic_cast<GPeripheral*>(now.get());
        if (!p || (!holds(before, p) && !admits(p))) {
            dropped = true;
            continue;
        }
        if (!holds(before, p)) {
            p->addObserver(this);
            changed = true;
        }
        kept.push_back(now);
    }
    if (dropped) {
        children_.clear();
        for (GCountedPtr& child : kept)
            children_.append(child.get());
        changed = true;
    }
    if (changed)
        configurationChanged(this);
}

GObject* GPeripheralComposite::removed(GObject* child)
{
    if (child)
        configurationChanged(this);
    return child;
}

GObject* GPeripheralComposite::remove(const GObject* object)
{
    if (!dynamic_cast<const GPeripheral*>(object))
        return nullptr;
    std::vector<GCountedPtr> before = childHandles();
    GObject* result = children_.remove(object);
    if (result)
        resync(before);
    return removed(result);
}

GObject* GPeripheralComposite::removeByKey(const std::uint32_t& key)
{
    std::vector<GCountedPtr> before = childHandles();
    GObject* result = children_.removeByKey(key);
    if (result)
        resync(before);
    return removed(result);
}

GObject* GPeripheralComposite::removeByClassId(const RWClassID& id)
{
    std::vector<GCountedPtr> before = childHandles();
    GObject* result = children_.removeByClassId(id);
    if (result)
        resync(before);
    return removed(result);
}

template <typename Replace> int GPeripheralComposite::replaceWith(Replace replaceOp)
{
    std::vector<GCountedPtr> before = childHandles();
    int result = replaceOp(children_);
    if (result)
        resync(before);
    return result;
}

int GPeripheralComposite::replaceByKey(const std::uint32_t& key, const GObject* replacement)
{
    return replaceWith([&](MPersistentComposite& list) { return list.replaceByKey(key, replacement); });
}

int GPeripheralComposite::replaceByClassId(const RWClassID& id, const GObject* replacement)
{
    return replaceWith([&](MPersistentComposite& list) { return list.replaceByClassId(id, replacement); });
}

int GPeripheralComposite::replace(const GObject* old, const GObject* replacement)
{
    return replaceWith([&](MPersistentComposite& list) { return list.replace(old, replacement); });
}

int GPeripheralComposite::replaceByKind(const RWClassID& id, const GObject* replacement)
{
    return replaceWith([&](MPersistentComposite& list) { return list.replaceByKind(id, replacement); });
}

void GPeripheralComposite::clear()
{
    stopObservingChildren();
    children_.clear();
    clearJobList();
    configurationChanged(this);
}

GObject* GPeripheralComposite::findByKey(const std::uint32_t& key) const
{
    return children_.findByKey(key);
}

GObject* GPeripheralComposite::findByClassId(const RWClassID& id) const
{
    return children_.findByClassId(id);
}

GObject* GPeripheralComposite::find(const GObject* object) const
{
    return children_.find(object);
}

GObject* GPeripheralComposite::findByKind(const RWClassID& id) const
{
    return children_.findByKind(id);
}

GObject* GPeripheralComposite::collectByClassId(const RWClassID& id, GObject* target) const
{
    return children_.collectByClassId(id, target);
}

GObject* GPeripheralComposite::collectByKey(const std::uint32_t& key, GObject* target) const
{
    return children_.collectByKey(key, target);
}

GObject* GPeripheralComposite::collectByKind(const RWClassID& id, GObject* target) const
{
    return children_.collectByKind(id, target);
}

GObject* GPeripheralComposite::selectByKey(const std::uint32_t& key) const
{
    return children_.selectByKey(key);
}

GObject* GPeripheralComposite::selectByClassId(const RWClassID& id) const
{
    return children_.selectByClassId(id);
}

GObject* GPeripheralComposite::selectByKind(const RWClassID& id) const
{
    return children_.selectByKind(id);
}

GObject* GPeripheralComposite::isComposite() const
{
    return const_cast<GPeripheralComposite*>(this);
}

int GPeripheralComposite::entries() const
{
    return children_.entries();
}

int GPeripheralComposite::treeSize() const
{
    return children_.treeSize();
}

GObjectIterator* GPeripheralComposite::newIterator() const
{
    return new ChildIterator(const_cast<GPeripheralComposite&>(*this));
}

GPeripheral* GPeripheralComposite::childAt(std::uint32_t index) const
{
    // Asked after every command a back-end plays, whose list is mostly
    // empty: no copy of the list to say there is no child.
    if (index >= static_cast<std::uint32_t>(std::max(children_.entries(), 0)))
        return nullptr;
    std::vector<GCountedPtr> handles = childHandles();
    return index < handles.size() ? dynamic_cast<GPeripheral*>(handles[index].get()) : nullptr;
}

void GPeripheralComposite::clearJobList()
{
    jobList_.clear();
    jobPlay_.reset();
}

void GPeripheralComposite::appendToJobList(GObject* peripheral)
{
    jobList_.append(peripheral);
    jobPlay_.reset();
}

std::shared_ptr<const std::vector<GCountedPtr>> GPeripheralComposite::jobPlayers()
{
    if (!jobPlay_) {
        auto players = std::make_shared<std::vector<GCountedPtr>>();
        (void)jobList_.detect(
            [](const GCountedPtr& entry, void* data) {
                static_cast<std::vector<GCountedPtr>*>(data)->push_back(entry);
                return 0;
            },
            players.get());
        jobPlay_ = std::move(players);
    }
    return jobPlay_;
}

std::vector<GPeripheral*> GPeripheralComposite::jobChildren() const
{
    std::vector<GPeripheral*> result;
    MPersistentCompositeIterator it(const_cast<MPersistentComposite&>(jobList_));
    while (it())
        if (auto* p = dynamic_cast<GPeripheral*>(it.key()))
            result.push_back(p);
    return result;
}

// ---- Playing a job ----------------------------------------------------------------------

GCommand* GPeripheralComposite::process(GCommand* command)
{
    GCommandRef current(command);
    if (!command || !isActive())
        return handOver(current);

    const bool startsJob = command->findByClassId(GClassId::GDocumentStart) != nullptr;
    const bool endsJob = command->findByClassId(GClassId::GDocumentEnd) != nullptr ||
                         command->findByClassId(GClassId::GJobAbort) != nullptr;

    // Held-back pages come out at the end of the document or of its first half.
    const bool endsPages = endsJob || command->isA() == GClassId::GManualDuplexFirstHalf;
    if (startsJob) {
        // Every active child sees the document start, also after an earlier
        // one failed it: each must know a job began.
        loadAddOns();
        clearJobList();
        for (GCountedPtr& handle : childHandles()) {
            auto* child = dynamic_cast<GPeripheral*>(handle.get());
            if (!child || !child->isActive())
                continue;
            current = GCommandRef(child->process(current.get()));
            if (child->isActive())
                appendToJobList(child);
        }
    } else {
        // The peripherals are held while they play, as one may leave the
        // job list: by one shared hold of the list as it stood, made again
        // only after the list changed, as every command passes here.
        const std::shared_ptr<const std::vector<GCountedPtr>> job = jobPlayers();
        current = playThrough(current, *job, 0, endsPages);
    }

    // The job is over for this chain even when a child failed its end: the
    // add-ons go now, or the next job would run every command through them twice.
    if (endsJob) {
        unloadAddOns();
        clearJobList();
    }
    return handOver(current);
}

GCommandRef GPeripheralComposite::playThrough(GCommandRef current, const std::vector<GCountedPtr>& players,
                                              std::size_t from, bool endsPages)
{
    for (std::size_t i = from; i < players.size(); ++i) {
        // The job list takes peripherals only (the children of a job start).
        auto* child = static_cast<GPeripheral*>(players[i].get());
        if (!child || !child->isActive())
            continue;
        // A child that returns the command it got leaves the hold as it is.
        if (GCommand* result = child->process(current.get()); result != current.get()) {
            current = GCommandRef(result);
            // Held-back pages go on one at a time, each through every later
            // child before the next is read, as pages in order do: a page's
            // results are used while they are fresh and go with it.
            if (endsPages && holdsPagesPlayedOnce(current.get()))
                return playInTurn(current, players, i + 1);
        }
        if (isStopCommand(current.get()))
            break;
    }
    return current;
}

GCommandRef GPeripheralComposite::playInTurn(GCommandRef& composite, const std::vector<GCountedPtr>& players,
                                             std::size_t from)
{
    std::unique_ptr<GObjectIterator> it(composite->newIterator());
    while (it && (*it)()) {
        GCommandRef element(kindCast<GCommand>(it->key(), GClassId::GCommand));
        if (!element)
            continue;
        const GCommandRef played = isStopCommand(element.get()) ? element : playThrough(element, players, from, false);
        // A page a player left open for the next one is closed once all
        // have played it, also when no last player came or one failed.
        if (element->isA() == GClassId::GCommandCompositeOnDisk)
            static_cast<GCommandCompositeOnDisk*>(element.get())->detach();
        // A failed element stops the later ones and fails the whole
        // composite, as a walk of it by each child would.
        if (played && played->isA() == GClassId::GErrorCommand) {
            const auto code = static_cast<const GErrorCommand*>(played.get())->errorCode();
            return GCommandRef(new GErrorCommand(code, composite.get(), 0));
        }
        // What the last child made of the element takes its place, as a
        // walk leaves it.
        if (played.get() != element.get())
            it->replaceCurrent(played.get());
    }
    return composite;
}

void GPeripheralComposite::loadAddOns()
{
    if (proxyMode() == 2)
        return;
    unloadAddOns();
    GConfiguration* configuration = GPeripheral::configuration();
    GObject* list = configuration ? configuration->findByKey(addOnListKey()) : nullptr;
    if (!list)
        return;

    std::vector<GCountedPtr> proxies;
    std::unique_ptr<GObjectIterator> it(list->newIterator());
    while (it && (*it)()) {
        auto* entry = dynamic_cast<GStringAttribute*>(it->key());
        if (!entry)
            continue;
        RWWString libraryName;
        if (!toWideString(entry->value(), libraryName))
            continue;
        GCountedPtr proxy(new GPeripheralProxy(libraryName, proxyKind(), proxyMode()));
        if (static_cast<GPeripheralProxy*>(proxy.get())->hasAddOn())
            proxies.push_back(proxy);
    }
    if (proxies.empty())
        return;

    std::vector<GCountedPtr> previous = childHandles();
    children_.clear();
    for (GCountedPtr& proxy : proxies) {
        children_.append(proxy.get());
        static_cast<GPeripheral*>(proxy.get())->addObserver(this);
    }
    for (GCountedPtr& child : previous)
        children_.append(child.get());
    configurationChanged(this);
}

void GPeripheralComposite::unloadAddOns()
{
    if (proxyMode() == 2)
        return;
    auto isProxy = [](const GCountedPtr& h) { return h->isA() == GClassId::GPeripheralProxy; };
    std::vector<GCountedPtr> previous = childHandles();
    if (std::none_of(previous.begin(), previous.end(), isProxy))
        return;

    children_.clear();
    for (GCountedPtr& child : previous) {
        if (isProxy(child))
            static_cast<GPeripheral*>(child.get())->removeObserver(this);
        else
            children_.append(child.get());
    }
    std::vector<GCountedPtr> job;
    MPersistentCompositeIterator it(jobList_);
    while (it())
        job.emplace_back(it.key());
    clearJobList();
    for (GCountedPtr& member : job)
        if (!isProxy(member))
            appendToJobList(member.get());
    configurationChanged(this);
    // `previous` and `job` let go of the proxies here; the last release
    // destroys each add-on and frees its library.
}

// ---- States and configuration ---------------------------------------------------------

void GPeripheralComposite::setDefaultState(GState* state)
{
    GPeripheral::setDefaultState(state);
    ownDefaultState_ = GPeripheral::defaultState();
}

std::int32_t GPeripheralComposite::setState(GState* state)
{
    GPeripheral::setState(state);
    ownState_ = GPeripheral::state();
    return 0;
}

void GPeripheralComposite::setConfiguration(GConfiguration* configuration)
{
    ownConfiguration_ = configuration;
    configurationChanged(this);
}

GState* GPeripheralComposite::takeDefaultState()
{
    return GPeripheral::takeDefaultState();
}

GState* GPeripheralComposite::takeState()
{
    return GPeripheral::takeState();
}

GConfiguration* GPeripheralComposite::takeConfiguration()
{
    // The view lets go first, so that the caller gets the object itself.
    if (GConfiguration* view = GPeripheral::configuration())
        view->clear();
    std::unique_ptr<GObject> old(ownConfiguration_.reset(new GConfiguration(SettingKey::configuration)));
    configurationChanged(this);
    if (!old)
        return nullptr;
    if (auto* configuration = dynamic_cast<GConfiguration*>(old.get())) {
        old.release();
        return configuration;
    }
    // A chain starts with a state in this slot: hand its members over in a
    // configuration, so nothing it held is lost.
    auto* configuration = new GConfiguration(old->key());
    std::unique_ptr<GObjectIterator> it(old->newIterator());
    while (it && (*it)())
        if (GObject* member = it->key())
            configuration->append(member);
    return configuration;
}

void GPeripheralComposite::reset()
{
    for (GCountedPtr& handle : childHandles())
        if (auto* child = dynamic_cast<GPeripheral*>(handle.get()))
            child->reset();
    if (auto* ownDefault = dynamic_cast<GState*>(ownDefaultState_.get()))
        GPeripheral::setDefaultState(ownDefault);
    GObject* fresh = ownDefaultState_.deepCopyTarget();
    ownState_ = fresh ? fresh : new GState(SettingKey::peripheralState);
    GPeripheral::reset();
}

void GPeripheralComposite::rebuildConfigurationView()
{
    GConfiguration* view = GPeripheral::configuration();
    if (!view)
        return;
    view->clear();
    if (ownConfiguration_ && ownConfiguration_.get() != view)
        view->append(ownConfiguration_.get());
    for (GCountedPtr& handle : childHandles())
        if (auto* child = dynamic_cast<GPeripheral*>(handle.get()))
            if (GConfiguration* configuration = child->configuration();
                configuration && configuration != view)
                view->append(configuration);
}

void GPeripheralComposite::configurationChanged(GPeripheral* changed)
{
    rebuildConfigurationView();
    GPeripheral::configurationChanged(changed);
}

// ---- What the chain does to a job ----------------------------------------------------

int GPeripheralComposite::canReportPageScale() const
{
    for (const GCountedPtr& handle : childHandles())
        if (auto* child = dynamic_cast<GPeripheral*>(handle.get()); child && !child->canReportPageScale())
            return 0;
    return 1;
}

GScaleFactors GPeripheralComposite::pageScale(GAttributeComposite* documentSettings,
                                              GAttributeComposite* pageState, std::uint32_t pageNumber,
                                              std::uint32_t* word)
{
    float x = 1.0f;
    float y = 1.0f;
    for (GCountedPtr& handle : childHandles()) {
        if (x == 0.0f && y == 0.0f)
            break;
        auto* child = dynamic_cast<GPeripheral*>(handle.get());
        if (!child || !child->isActive())
            continue;
        GScaleFactors factors = child->pageScale(documentSettings, pageState, pageNumber, word);
        x *= factors.x();
        y *= factors.y();
    }
    return GScaleFactors(x, y);
}

std::optional<std::int16_t> GPeripheralComposite::sheetDuplex(GAttributeComposite* documentSettings,
                                                              GRenderSession* session,
                                                              std::optional<std::int16_t> duplex)
{
    for (GCountedPtr& handle : childHandles())
        if (auto* child = dynamic_cast<GPeripheral*>(handle.get()))
            duplex = child->sheetDuplex(documentSettings, session, duplex);
    return duplex;
}

std::uint32_t GPeripheralComposite::effectFlags() const
{
    std::uint32_t flags = 0;
    for (const GCountedPtr& handle : childHandles())
        if (auto* child = dynamic_cast<GPeripheral*>(handle.get()); child && child->isActive())
            flags |= child->effectFlags();
    return flags;
}
