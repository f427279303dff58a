// Restores polymorphic records from arbitrary bytes, in the binary, the
// portable and the endian-neutral form, then stores what came back.
#include "FuzzStreamFormats.h"
#include "RWbostream.h"
#include "TestCollectables.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tcoll::registerClasses();
    fuzzstreams::forEachFormat(data, size, [](RWvistream& in) {
        while (in.good()) {
            RWCollectable* p = RWCollectable::tryRecursiveRestore(in);
            if (!p)
                return;
            std::ostringstream os;
            RWbostream out(os);
            out << p;
            if (os.str().size() != p->recursiveStoreSize())
                __builtin_trap();
            auto* c = dynamic_cast<tcoll::Counted*>(p);
            if (c && c->refs.references() > 0)
                tcoll::release(c);
            else
                delete p;
        }
    });
    return 0;
}
