#pragma once
// The child list the command composites share (GCommandComposite,
// GDocumentComposite, GPageComposite): an MPersistentComposite of commands
// behind one command. `Derived` is the composite and `Base` its command
// base; the composite names the class ids, the admission rule and what
// differs from the forwarding below.
//
// `Derived` provides:
// - `static constexpr std::uint32_t version()`: its stored-form version;
// - `static bool admits(const GObject*)`: which commands may be children
//   (objects restored from a stored form are held to the same rule).
// It may hide childrenChanged() (called after a child went in, out or was
// replaced) and childrenRestored() (called after the children were read);
// both do nothing here. Hooks it keeps private need this class as a friend.
//
// Children are held through counted references: a copy shares them.
// Like every composite it is never visited: a peripheral plays its children
// one by one.
//
// Stored form: the `Base` part, u32 version, then the children as one
// MPersistentComposite record.

#include "GCommand.h"
#include "GCountedPtr.h"
#include "GObjectIterator.h"
#include "GStoredFields.h"
#include "MPersistentComposite.h"
#include "RWCollectable.h"

#include <cstdint>
#include <memory>
#include <vector>

/// Which object findByKind and the collect and select operations search.
enum class KindSearch {
    children, ///< the children, depth first
    self,     ///< the composite itself, as a leaf (the GObject defaults)
};

template <typename Derived, typename Base, KindSearch kindSearch = KindSearch::children>
class CommandChildren : public Base {
public:
    /// The `Base` part's + 4 + the children's record size.
    std::uint32_t binaryStoreSize() const override
    {
        const RWCollectable::StoreSizeScope sizes(this);
        return Base::binaryStoreSize() + 4 + children_.recursiveStoreSize();
    }
    void saveGuts(RWvostream& s) const override { saveParts(s); }
    void saveGuts(RWFile& f) const override { saveParts(f); }
    /// Stops after a refused version word; children the admission rule
    /// refuses are dropped.
    void restoreGuts(RWvistream& s) override { restoreParts(s); }
    void restoreGuts(RWFile& f) override { restoreParts(f); }
    /// 1 for the same object; else the class ids and `Base` parts equal, and
    /// the children equal (same count, pairwise equal in order).
    int equalTo(const GObject* other) const override
    {
        if (other == this)
            return 1;
        const auto* o = dynamic_cast<const Derived*>(other);
        if (!o || other->isA() != this->isA() || !Base::equalTo(other))
            return 0;
        return children_.equalTo(&o->children());
    }

    /// Appends an admitted command; lets anything else go (deleted unless a
    /// counted holder still has it). Null and this composite itself are
    /// ignored.
    void append(GObject* object) override
    {
        if (!admit(object))
            return;
        children_.append(object);
        self().childrenChanged();
    }
    /// Forwarded to the children (depth first), with their results.
    GObject* remove(const GObject* object) override { return changed(children_.remove(object)); }
    GObject* removeByKey(const std::uint32_t& key) override { return changed(children_.removeByKey(key)); }
    GObject* removeByClassId(const RWClassID& id) override { return changed(children_.removeByClassId(id)); }
    int replaceByKey(const std::uint32_t& key, const GObject* replacement) override
    {
        return changed(children_.replaceByKey(key, replacement));
    }
    int replaceByClassId(const RWClassID& id, const GObject* replacement) override
    {
        return changed(children_.replaceByClassId(id, replacement));
    }
    int replace(const GObject* old, const GObject* replacement) override
    {
        return changed(children_.replace(old, replacement));
    }
    int replaceByKind(const RWClassID& id, const GObject* replacement) override
    {
        return changed(children_.replaceByKind(id, replacement));
    }
    GObject* findByKey(const std::uint32_t& key) const override { return children_.findByKey(key); }
    GObject* findByClassId(const RWClassID& id) const override { return children_.findByClassId(id); }
    GObject* find(const GObject* object) const override { return children_.find(object); }

    /// Forwarded to the children, or the GObject defaults on the composite
    /// itself, as `kindSearch` says.
    GObject* findByKind(const RWClassID& id) const override
    {
        return searchesChildren ? children_.findByKind(id) : Base::findByKind(id);
    }
    GObject* collectByClassId(const RWClassID& id, GObject* target) const override
    {
        return searchesChildren ? children_.collectByClassId(id, target) : Base::collectByClassId(id, target);
    }
    GObject* collectByKey(const std::uint32_t& key, GObject* target) const override
    {
        return searchesChildren ? children_.collectByKey(key, target) : Base::collectByKey(key, target);
    }
    GObject* collectByKind(const RWClassID& id, GObject* target) const override
    {
        return searchesChildren ? children_.collectByKind(id, target) : Base::collectByKind(id, target);
    }
    GObject* selectByKey(const std::uint32_t& key) const override
    {
        return searchesChildren ? children_.selectByKey(key) : Base::selectByKey(key);
    }
    GObject* selectByClassId(const RWClassID& id) const override
    {
        return searchesChildren ? children_.selectByClassId(id) : Base::selectByClassId(id);
    }
    GObject* selectByKind(const RWClassID& id) const override
    {
        return searchesChildren ? children_.selectByKind(id) : Base::selectByKind(id);
    }

    /// The children composite (never null).
    GObject* isComposite() const override { return const_cast<MPersistentComposite*>(&children_); }
    int entries() const override { return children_.entries(); }
    int treeSize() const override { return children_.treeSize(); }
    /// The children composite's own iterator, before the first child; the
    /// caller deletes it. Replacing a child through it calls no hook.
    GObjectIterator* newIterator() const override { return children_.newIterator(); }

    /// ownData of every child, at every depth.
    void ownData() override
    {
        std::unique_ptr<GObjectIterator> it(children_.newIterator());
        while ((*it)())
            if (auto* command = dynamic_cast<GCommand*>(it->key()))
                command->ownData();
    }
    /// 0; calls nothing.
    std::int16_t accept(GPeripheral*) override { return 0; }

    /// The children, for the chain and the filters.
    const MPersistentComposite& children() const noexcept { return children_; }

protected:
    CommandChildren() = default;
    using Base::Base;
    /// The `Base` part copied as `Base` copies; the children shared.
    CommandChildren(const CommandChildren& other) = default;
    /// The `Base` part assigned; the children shared.
    CommandChildren& operator=(const CommandChildren& other)
    {
        if (this != &other) {
            Base::operator=(other);
            children_ = other.children_;
        }
        return *this;
    }
    ~CommandChildren() override = default;

    /// False for null and this composite (left alone) and for an object the
    /// admission rule refuses (let go as a counted holder would); else true.
    bool admit(GObject* object)
    {
        if (!object || object == this)
            return false;
        if (!Derived::admits(object)) {
            GCountedPtr refused(object);
            return false;
        }
        return true;
    }
    /// The children, for what a composite adds to the operations above.
    MPersistentComposite& childList() noexcept { return children_; }

    /// The hooks `Derived` may hide; they do nothing here.
    void childrenChanged() noexcept {}
    void childrenRestored() noexcept {}

private:
    static constexpr bool searchesChildren = kindSearch == KindSearch::children;

    Derived& self() noexcept { return static_cast<Derived&>(*this); }

    template <typename Result> Result changed(Result result)
    {
        if (result)
            self().childrenChanged();
        return result;
    }

    template <typename Out> void saveParts(Out& out) const
    {
        Base::saveGuts(out);
        gstored::put(out, Derived::version());
        children_.recursiveSaveOn(out);
    }

    template <typename In> void restoreParts(In& in)
    {
        Base::restoreGuts(in);
        if (!this->acceptVersion(in, Derived::version(), GObject::OnFailedRead::refuse))
            return;
        RWCollectable::recursiveRestoreFrom(in, &children_);
        dropRefused();
        self().childrenRestored();
    }

    // A stored composite may hold anything, but the chain only ever meets
    // admitted commands.
    void dropRefused()
    {
        // Almost always none is: that is found without an iterator.
        const auto isRefused = [](const GCountedPtr& child, void*) { return Derived::admits(child.get()) ? 0 : 1; };
        if (!children_.detect(isRefused, nullptr))
            return;
        std::vector<const GObject*> refused;
        {
            std::unique_ptr<GObjectIterator> it(children_.newIterator());
            while ((*it)())
                if (!Derived::admits(it->key()))
                    refused.push_back(it->key());
        }
        for (const GObject* child : refused)
            delete children_.remove(child);
    }

    MPersistentComposite children_{MPersistentComposite::outsideChangeStamp};
};
