#pragma once
// Iterator over the children of an object, as newIterator returns it. It
// starts before the first child; operator() moves to the next one. The
// caller deletes the iterator, which must not outlive the object it walks.
//
// Iterators over stored children (the disk-backed composites) have four
// further operations: their children are read back from a file rather than
// held in memory. The defaults here are those of an iterator that has no
// stored children.

#include "GCountedPtr.h"
#include "RWDefs.h"

class GObject;

class GObjectIterator {
public:
    virtual ~GObjectIterator();

    /// The current child, owned by the tree; null when the iterator stands
    /// on no child, or when its children are not in memory. Iterators over
    /// in-memory children may instead raise RWBoundsErr there (documented
    /// by each iterator).
    virtual GObject* key() const = 0;
    /// Puts `object` in the current child's place; the tree adopts it.
    virtual void replaceCurrent(GObject* object) = 0;
    /// Moves to the next child: nonzero while it stands on one, 0 after the
    /// last. What a further call does after 0 depends on the iterator, so a
    /// loop stops at the first 0.
    virtual int operator()() = 0;
    /// Back before the first child.
    virtual void reset() = 0;

    /// Stored children: the current child read back as a new counted
    /// object. Default: a handle without target.
    virtual GCountedPtr current();
    /// Stored children: removes the current child from the store. Default: nothing.
    virtual void removeCurrent();
    /// Stored children: stores `object` in the current child's place.
    /// Default: nothing.
    virtual void replaceCurrent(const GCountedPtr& object);
    /// Stored children: moves to the previous child; 0 when it passes the
    /// first. Default: 0.
    virtual int previous();
    /// Stored children: the class id the current child was stored with,
    /// known without reading it back; noClassId when the iterator cannot
    /// tell (the default) or stands on no child.
    virtual RWClassID currentClassId() const;
    /// Stored children: false only when neither the current child nor
    /// anything stored inside it is of class `id`, known without reading
    /// it back; true when it may be, or the iterator cannot tell (the default).
    virtual bool currentMayHold(RWClassID id) const;
    static constexpr RWClassID noClassId = 0xFFFF;

protected:
    GObjectIterator() = default;
    GObjectIterator(const GObjectIterator&) = default;
    GObjectIterator& operator=(const GObjectIterator&) = default;
};
