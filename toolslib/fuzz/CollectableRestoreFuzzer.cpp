// Restores polymorphic records from arbitrary bytes, in the binary, the
// portable and the endian-neutral form, then stores what came back.
#include "RWbistream.h"
#include "RWbostream.h"
#include "RWeistream.h"
#include "RWpistream.h"
#include "RWSpanIStream.h"
#include "TestCollectables.h"

#include <memory>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tcoll::registerClasses();
    for (int format = 0; format < 3; ++format) {
        RWSpanIStream is(data, size);
        std::unique_ptr<RWvistream> in;
        if (format == 0)
            in = std::make_unique<RWbistream>(is);
        else if (format == 1)
            in = std::make_unique<RWpistream>(is);
        else
            in = std::make_unique<RWeistream>(is);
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
