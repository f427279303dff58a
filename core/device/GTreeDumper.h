#pragma once
// A diagnostic dump of an object tree, one line per object:
//
//   <"  |" per depth level> [kAnonymousID] (<key>) =  (<class id>) @ <address> R=<references>
//
// "kAnonymousID" stands for key 0; keys and class ids are decimal, the
// address is the object's in memory (not stable between runs), and R is
// the number of holders of the object (1 while no counted holder has it). A null object is
// written as "NULL Composite!". With the full-dump flag set to 1, each
// peripheral is followed by its state, default state and configuration,
// under the headings "-State:", "-Default:" and "-Config:", closed by a
// line "----------".

#include <cstdint>
#include <ostream>

class GObject;

class GTreeDumper {
public:
    /// Writes to `out` with the full-dump flag 1. `out` must outlive the dumper.
    explicit GTreeDumper(std::ostream& out);
    GTreeDumper(std::ostream& out, std::int32_t fullDump);
    virtual ~GTreeDumper();

    /// Writes the line of `object` (null allowed) at `depth`, and for a
    /// peripheral under the full-dump flag its three states as subtrees.
    virtual void dumpNode(const GObject* object, std::int32_t depth);
    /// Writes "  |" `depth` times.
    virtual void indent(std::int32_t depth);

    std::ostream& stream() const noexcept { return out_; }
    std::int32_t fullDump() const noexcept { return fullDump_; }

private:
    std::ostream& out_;
    std::int32_t fullDump_;
};

/// Writes `object` with dumpNode at `depth`, then each of its children
/// (newIterator) as a tree of its own at depth + 1.
void dumpTree(const GObject* object, std::int32_t depth, GTreeDumper& dumper);
