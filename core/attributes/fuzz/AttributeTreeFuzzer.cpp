// Restores attribute trees from arbitrary bytes in each stream format, as
// the printer-interface module restores the DEVMODE's settings, then stores
// what came back and walks it.
#include "GAttribute.h"
#include "GPeripheral.h"
#include "RWSpanIStream.h"
#include "RWbistream.h"
#include "RWbostream.h"
#include "RWeistream.h"
#include "RWpistream.h"

#include <memory>
#include <sstream>

namespace {
struct SilentPeripheral : GPeripheral {
    std::uint32_t effectFlags() const override { return 0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (int format = 0; format < 3; ++format) {
        RWSpanIStream is(data, size);
        std::unique_ptr<RWvistream> in;
        if (format == 0)
            in = std::make_unique<RWbistream>(is);
        else if (format == 1)
            in = std::make_unique<RWpistream>(is);
        else
            in = std::make_unique<RWeistream>(is);
        GAttribute* raw = nullptr;
        *in >> raw;
        std::unique_ptr<GAttribute> tree(raw);
        if (!tree)
            continue;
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
    }
    return 0;
}
