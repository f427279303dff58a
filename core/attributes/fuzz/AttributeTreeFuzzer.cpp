// Restores attribute trees from arbitrary bytes in each stream format, as
// the printer-interface module restores the DEVMODE's settings, then stores
// what came back and walks it.
#include "FuzzStreamFormats.h"
#include "GAttribute.h"
#include "GPeripheral.h"
#include "RWbostream.h"

#include <memory>
#include <sstream>

namespace {
struct SilentPeripheral : GPeripheral {
    std::uint32_t effectFlags() const override { return 0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzstreams::forEachFormat(data, size, [](RWvistream& in) {
        GAttribute* raw = nullptr;
        in >> raw;
        std::unique_ptr<GAttribute> tree(raw);
        if (!tree)
            return;
        std::ostringstream os;
        RWbostream out(os);
        out << tree.get();
        if (os.str().size() != tree->recursiveStoreSize())
            __builtin_trap();
        std::unique_ptr<GObject> copy(tree->deepCopy());
        SilentPeripheral peripheral;
        tree->accept(&peripheral);
        (void)tree->findByKey(0xFFFFFFFFu);
        (void)tree->treeSize();
    });
    return 0;
}
