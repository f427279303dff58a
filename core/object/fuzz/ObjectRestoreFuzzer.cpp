// Restores persistable objects of every registered class from arbitrary
// bytes in all three stream formats; whatever restores must store in
// exactly recursiveStoreSize bytes and survive the tree operations.
#include "GClassRegistration.h"
#include "GObject.h"
#include "RWSpanIStream.h"
#include "RWbistream.h"
#include "RWbostream.h"
#include "RWeistream.h"
#include "RWpistream.h"

#include <memory>
#include <sstream>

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
        while (in->good()) {
            std::unique_ptr<GObject> obj(GClassRegistration::restoreAs<GObject>(*in));
            if (!obj)
                break;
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
    }
    return 0;
}
