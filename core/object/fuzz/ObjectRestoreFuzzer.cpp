// Restores persistable objects of every registered class from arbitrary
// bytes in all three stream formats; whatever restores must store in
// exactly recursiveStoreSize bytes and survive the tree operations.
#include "FuzzStreamFormats.h"
#include "GClassRegistration.h"
#include "GObject.h"
#include "RWbostream.h"

#include <memory>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzstreams::forEachFormat(data, size, [](RWvistream& in) {
        while (in.good()) {
            std::unique_ptr<GObject> obj(GClassRegistration::restoreAs<GObject>(in));
            if (!obj)
                return;
            std::ostringstream os;
            RWbostream out(os);
            out << static_cast<const RWCollectable*>(obj.get());
            if (os.str().size() != obj->recursiveStoreSize())
                __builtin_trap();
            std::unique_ptr<GObject> copy(obj->deepCopy());
            if (!copy)
                __builtin_trap();
            copy->clearSerials();
            if (copy->treeSize() != obj->treeSize())
                __builtin_trap();
        }
    });
    return 0;
}
