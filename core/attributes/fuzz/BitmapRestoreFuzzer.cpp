// Restores bitmaps, their implementations and dither matrices (and
// whatever else a stored journal may hold) from arbitrary bytes in each
// stream format, then stores, extracts, reduces and dithers what came back.
#include "BitmapExercise.h"
#include "FuzzStreamFormats.h"
#include "GClassRegistration.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzstreams::forEachFormat(data, size, [](RWvistream& in) {
        while (in.good()) {
            std::unique_ptr<GObject> obj(GClassRegistration::restoreAs<GObject>(in));
            if (!obj)
                return;
            bitmapfuzz::exercise(*obj);
        }
    });
    return 0;
}
