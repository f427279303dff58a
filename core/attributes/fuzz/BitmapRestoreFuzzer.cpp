// Restores bitmaps, their implementations and dither matrices (and
// whatever else a stored journal may hold) from arbitrary bytes in each
// stream format, then stores, extracts, reduces and dithers what came back.
#include "BitmapExercise.h"
#include "GClassRegistration.h"
#include "RWSpanIStream.h"
#include "RWbistream.h"
#include "RWeistream.h"
#include "RWpistream.h"

#include <memory>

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
            bitmapfuzz::exercise(*obj);
        }
    }
    return 0;
}
