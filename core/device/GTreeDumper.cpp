/*
 * Prints an object tree by mutual recursion. The free function dumpTree has the dumper write one
 * node and then descends into the children, while dumpNode calls dumpTree again for the three
 * parts of a peripheral. Visited objects are not remembered, so the tree must be free of cycles.
 */
#include "GTreeDumper.h"

#include "GConfiguration.h"
#include "GObject.h"
#include "GObjectIterator.h"
#include "GPeripheral.h"
#include "GState.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Decimal, whatever locale the stream carries.
std::string decimal(std::uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the conversion always fits. to_chars writes no
    // terminator, hence the string is built up to end.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, end);
}

std::string address(const void* p)
{
    char buffer[32];
    int n = std::snprintf(buffer, sizeof buffer, "%p", p);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The holders of the object, counting its creator as one while no counted
// holder has taken it.
std::uint32_t shownReferences(const GObject& object)
{
    return object.references() == 0 ? 1 : object.references();
}

} // namespace

GTreeDumper::GTreeDumper(std::ostream& out) : GTreeDumper(out, 1) {}

GTreeDumper::GTreeDumper(std::ostream& out, std::int32_t fullDump) : out_(out), fullDump_(fullDump) {}

GTreeDumper::~GTreeDumper() = default;

void GTreeDumper::indent(std::int32_t depth)
{
    for (std::int32_t i = 0; i < depth; ++i)
        out_ << "  |";
}

void GTreeDumper::dumpNode(const GObject* object, std::int32_t depth)
{
    indent(depth);
    if (!object) {
        out_ << "NULL Composite!\n";
        return;
    }
    // An object with key 5, class id 12 and no counted holder gives "  (5) =  (12) @ ", its
    // address and " R=1".
    out_ << ' ' << (object->key() == 0 ? "kAnonymousID" : "") << " (" << decimal(object->key()) << ") = "
         << " (" << decimal(object->isA()) << ") @ " << address(object)
         << " R=" << decimal(shownReferences(*object)) << '\n';

    const auto* peripheral = dynamic_cast<const GPeripheral*>(object);
    // Only the value 1 asks for the full dump; 2, for example, acts like 0.
    if (fullDump_ != 1 || !peripheral)
        return;
    const struct {
        const char* heading;
        const GObject* part;
    } parts[] = {
        {"-State:", peripheral->state()},
        {"-Default:", peripheral->defaultState()},
        {"-Config:", peripheral->configuration()},
    };
    for (const auto& part : parts) {
        indent(depth);
        out_ << part.heading << '\n';
        // Passing *this keeps an overriding dumper in charge of the subtrees. A missing part still
        // gets its heading, followed by the null line one level deeper.
        dumpTree(part.part, depth + 1, *this);
    }
    indent(depth);
    out_ << "----------\n";
}

void dumpTree(const GObject* object, std::int32_t depth, GTreeDumper& dumper)
{
    dumper.dumpNode(object, depth);
    if (!object)
        return;
    // The caller owns the iterator, and the loop accepts a null one as having no children.
    std::unique_ptr<GObjectIterator> it(object->newIterator());
    while (it && (*it)())
        dumpTree(it->key(), depth + 1, dumper);
}
