// Restores polymorphic records from arbitrary bytes, in the binary and the
// portable form, then stores what came back.
#include "RWbistream.h"
#include "RWbostream.h"
#include "RWpistream.h"
#include "RWSpanIStream.h"
#include "TestCollectables.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tcoll::registerClasses();
    for (int portable = 0; portable < 2; ++portable) {
        RWSpanIStream is(data, size);
        std::unique_ptr<RWvistream> in;
        if (portable)
            in = std::make_unique<RWpistream>(is);
        else
            in = std::make_unique<RWbistream>(is);
        while (in->good()) {
            RWCollectable* p = RWCollectable::tryRecursiveRestore(*in);
            if (!p)
                break;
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
    }
    return 0;
}
