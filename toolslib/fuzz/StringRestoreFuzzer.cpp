// Restores narrow and wide strings from arbitrary bytes in every stream
// format; whatever restores must store and restore to the same value.
#include "FuzzStreamFormats.h"
#include "RWCString.h"
#include "RWWString.h"
#include "RWbistream.h"
#include "RWbostream.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzstreams::forEachFormat(data, size, [](RWvistream& in) {
        while (in.good()) {
            RWCString narrow;
            RWWString wide;
            in >> narrow >> wide;
            std::stringstream ss;
            {
                RWbostream out(ss);
                out << narrow << wide;
                out.flush();
            }
            RWbistream back(ss);
            RWCString narrow2;
            RWWString wide2;
            back >> narrow2 >> wide2;
            if (!back.good() || narrow2 != narrow || wide2 != wide ||
                ss.str().size() != narrow.binaryStoreSize() + wide.binaryStoreSize())
                __builtin_trap();
        }
    });
    return 0;
}
