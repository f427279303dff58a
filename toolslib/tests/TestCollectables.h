/*
 * Each record body starts with a 32-bit version word, and a reader that finds anything but 1
 * returns early, leaving the rest of the body unread. The save and restore methods come in pairs,
 * one for streams and one for RWFile, which have to keep the same field order. A Node stores its
 * children as nested records and gets them back through tryRecursiveRestore, taking a reference to
 * each that its destructor gives back. registerClasses has to run before the factory can create
 * these classes by id.
 */
#pragma once
// Small collectable classes that exercise the record framing: a leaf with a
// counted byte array, a node that shares its children through reference
// counts, a leaf and a node that write a version word the reader refuses,
// and classes written under an id nobody registers.
// Shared by the unit tests and the fuzz target.

#include "RWCollectable.h"
#include "RWFactory.h"
#include "RWFile.h"
#include "RWReference.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include <cstdint>
#include <vector>

namespace tcoll {

enum : RWClassID {
    leafId = 60001,
    nodeId = 60002,
    futureId = 60003,
    futureNodeId = 60004,
    unknownNodeId = 60098,
    unknownId = 60099
};

/// Base holding a reference count, so nodes can share children.
class Counted : public RWCollectable {
public:
    RWReference refs;
};

// Gives back one reference and deletes the object when the count reaches zero, so a child added to
// two nodes outlives the first of them. Null is accepted.
inline void release(Counted* c)
{
    if (c && c->refs.removeReference() == 0)
        delete c;
}

class Leaf : public Counted {
public:
    std::int32_t value = 0;
    std::vector<std::uint8_t> bytes;

    RWClassID isA() const override { return leafId; }
    RWCollectable* newSpecies() const override { return new Leaf; }
    // Version, value and count take four bytes each, so a leaf with three bytes needs 15. A change
    // to the fields in saveTo has to be matched here.
    std::uint32_t binaryStoreSize() const override { return 4 + 4 + 4 + static_cast<std::uint32_t>(bytes.size()); }
    RWBoolean isEqual(const RWCollectable* o) const override
    {
        auto* l = dynamic_cast<const Leaf*>(o);
        return l && l->value == value && l->bytes == bytes;
    }
    template <typename S> void saveTo(S& s) const
    {
        s << std::uint32_t{1} << value << static_cast<std::uint32_t>(bytes.size());
        s.put(bytes.data(), bytes.size());
    }
    void saveGuts(RWvostream& s) const override { saveTo(s); }
    void saveGuts(RWFile& f) const override
    {
        f.Write(std::uint32_t{1});
        f.Write(value);
        f.Write(static_cast<std::uint32_t>(bytes.size()));
        f.Write(bytes.data(), bytes.size());
    }
    void restoreGuts(RWvistream& s) override
    {
        std::uint32_t version = 0, n = 0;
        s >> version;
        if (version != 1)
            return;
        s >> value >> n;
        // The count comes from the input, so it is checked, at one byte per element, before resize
        // allocates anything. On refusal value has already been overwritten while bytes keeps its
        // old content.
        if (!s.checkCount(n, 1))
            return;
        bytes.resize(n);
        s.get(bytes.data(), n);
    }
    void restoreGuts(RWFile& f) override
    {
        std::uint32_t version = 0, n = 0;
        f.Read(version);
        if (version != 1)
            return;
        f.Read(value);
        f.Read(n);
        // The same order as in the stream version: the count has to pass the check before it
        // decides the size of the buffer.
        if (!f.checkCount(n, 1))
            return;
        bytes.resize(n);
        f.Read(bytes.data(), n);
    }
};

/// Writes version 2 with a field that version-1 readers do not know.
class Future : public Leaf {
public:
    RWClassID isA() const override { return futureId; }
    RWCollectable* newSpecies() const override { return new Future; }
    std::uint32_t binaryStoreSize() const override { return 8; }
    // The second word is what a version-1 reader leaves behind: Leaf stops after the version, so
    // skipping the rest is up to the code around restoreGuts.
    void saveGuts(RWvostream& s) const override { s << std::uint32_t{2} << std::uint32_t{0xDEADBEEF}; }
    void saveGuts(RWFile& f) const override
    {
        f.Write(std::uint32_t{2});
        f.Write(std::uint32_t{0xDEADBEEF});
    }
};

/// Written under an id that nobody registers.
class Unknown : public Leaf {
public:
    RWClassID isA() const override { return unknownId; }
};

class Node : public Counted {
public:
    std::vector<Counted*> children;
    // Only written, never set by a restore: restoreFrom checks the version it read and doesn't
    // keep it.
    std::uint32_t storedVersion = 1;

    Node() = default;
    // A copy would hold the same child pointers without having taken references, and both
    // destructors would then release them.
    Node(const Node&) = delete;
    ~Node() override
    {
        for (Counted* c : children)
            release(c);
    }
    // The node takes its own reference, which ~Node releases. The pointer must not be null.
    void add(Counted* c)
    {
        c->refs.addReference();
        children.push_back(c);
    }
    RWClassID isA() const override { return nodeId; }
    RWCollectable* newSpecies() const override { return new Node; }
    std::uint32_t binaryStoreSize() const override
    {
        // The object is named so that it lives until the method returns; an unnamed temporary
        // would be gone before the loop over the children.
        const StoreSizeScope sizes(this);
        // The version and the child count take four bytes each, so a node without children needs
        // 8.
        std::uint32_t n = 8;
        for (Counted* c : children)
            n += RWCollectable::recordStoreSize(c);
        return n;
    }
    // Children are compared pairwise, so their order matters. The stored version and the class id
    // are not compared: a FutureNode equals a Node with equal children.
    RWBoolean isEqual(const RWCollectable* o) const override
    {
        auto* other = dynamic_cast<const Node*>(o);
        if (!other || other->children.size() != children.size())
            return 0;
        for (std::size_t i = 0; i < children.size(); ++i)
            if (!children[i]->isEqual(other->children[i]))
                return 0;
        return 1;
    }
    void saveGuts(RWvostream& s) const override
    {
        s << storedVersion << static_cast<std::uint32_t>(children.size());
        // The cast selects the operator for a base class pointer, which writes the child as a
        // record of its own.
        for (Counted* c : children)
            s << static_cast<const RWCollectable*>(c);
    }
    void saveGuts(RWFile& f) const override
    {
        f.Write(storedVersion);
        f.Write(static_cast<std::uint32_t>(children.size()));
        for (Counted* c : children)
            f << static_cast<const RWCollectable*>(c);
    }
    template <typename S> void restoreFrom(S& s, std::uint32_t version, std::uint32_t n)
    {
        // Each child takes at least nilStoreSize, so a count too large for the input is refused
        // before the loop starts.
        if (version != 1 || !s.checkCount(n, RWCollectable::nilStoreSize))
            return;
        for (std::uint32_t i = 0; i < n; ++i) {
            RWCollectable* c = RWCollectable::tryRecursiveRestore(s);
            // Only Counted objects can be shared, so another type is deleted and a null result is
            // dropped harmlessly. The node may thus end up with fewer than n children. Existing
            // children are kept, so restoring into a used node appends.
            auto* counted = dynamic_cast<Counted*>(c);
            if (counted)
                add(counted);
            else
                delete c;
        }
    }
    void restoreGuts(RWvistream& s) override
    {
        std::uint32_t version = 0, n = 0;
        s >> version >> n;
        restoreFrom(s, version, n);
    }
    void restoreGuts(RWFile& f) override
    {
        std::uint32_t version = 0, n = 0;
        f.Read(version);
        f.Read(n);
        restoreFrom(f, version, n);
    }
};

/// Writes version 2, which Node refuses; its id creates a Node.
class FutureNode : public Node {
public:
    FutureNode() { storedVersion = 2; }
    RWClassID isA() const override { return futureNodeId; }
};

/// A node written under an id that nobody registers.
class UnknownNode : public Node {
public:
    RWClassID isA() const override { return unknownNodeId; }
};

/// Registers the test classes once per process.
inline void registerClasses()
{
    // The initializer of a local static runs once, even with several threads, and an inline
    // function shares that static among the source files that include it.
    static const bool done = [] {
        rwAddToFactory([]() -> RWCollectable* { return new Leaf; }, leafId, RWStringID("TestLeaf"));
        rwAddToFactory([]() -> RWCollectable* { return new Node; }, nodeId, RWStringID("TestNode"));
        // The future ids create plain Leaf and Node objects, whose readers expect version 1 and so
        // refuse the version 2 in those records. The two unknown ids are left out on purpose.
        rwAddToFactory([]() -> RWCollectable* { return new Leaf; }, futureId, RWStringID("TestFuture"));
        rwAddToFactory([]() -> RWCollectable* { return new Node; }, futureNodeId, RWStringID("TestFutureNode"));
        return true;
    }();
    (void)done;
}

} // namespace tcoll
