// Sends bitmaps, raster commands and pattern paints restored from arbitrary
// bytes (as a stored journal holds them) through the PostScript back-end's
// image and pattern writer, in grey with run-length rows and in colour.
#include "FuzzStreamFormats.h"
#include "GBitmap.h"
#include "GClassRegistration.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GMedia.h"
#include "GOutputChannel.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPostScript.h"
#include "GRasterGraphic.h"
#include "GRasterPaint.h"
#include "GState.h"
#include "GValueAttribute.h"

#include <memory>

namespace {

// Accepts the job and throws it away. Each write is reported as complete and successful and the
// channel as open, so output errors do not cut a run short before the image code is reached.
struct NullChannel : GOutputChannel {
    NullChannel() : GOutputChannel(RWWString(u"fuzz")) {}
    std::uint16_t write(const std::uint8_t*, std::uint32_t n, std::uint32_t& written) override
    {
        written = n;
        return 0;
    }
    std::int32_t isOpen() override { return 1; }
};

// Large images only cost time: the writer's work grows with the pixels.
bool smallEnough(const GBitmap& bitmap)
{
    const GRect b = bitmap.bounds();
    // The product is widened to 64 bits before the multiplication, since restored bounds can be
    // large enough to overflow an int. The limit is 1,048,576 pixels: 1024 x 1024 passes, 1025 x
    // 1024 does not.
    return static_cast<std::int64_t>(b.width()) * b.height() <= 1 << 20;
}

// Plays a whole job around one object, with a new back-end on each call so that no printer state
// carries over. The states of the document start and the page start are each merged before the
// matching visit. If no branch below draws the object, the page is still ended and the document
// closed.
void draw(GObject& object, std::int16_t grey, std::int16_t encoding)
{
    NullChannel channel;
    GPostScript ps("PostScript", nullptr, nullptr, 101u, 64u, 6, 2);
    auto* settings = new GState(246);
    settings->append(new GValueAttribute(grey, 296));
    settings->append(new GValueAttribute(encoding, 580));
    GDocumentStart start(RWWString(u"fuzz"), RWWString(u""), nullptr, settings, 0);
    start.setOutputChannel(&channel);
    ps.mergeState(dynamic_cast<GAttribute*>(start.state()));
    ps.visitDocumentStart(&start);
    (void)start.takeOutputChannel();
    auto* page = new GState(256);
    page->append(new GMedia("Letter", GPoint(5100, 6600), GPoint(4800, 6300), GPoint(150, 150), 0, 1, 600, 600, 259, 0,
                            nullptr, nullptr));
    GPageStart pageStart(page, 0);
    ps.mergeState(dynamic_cast<GAttribute*>(pageStart.state()));
    ps.visitPageStart(&pageStart);

    if (auto* bitmap = dynamic_cast<GBitmap*>(&object); bitmap && smallEnough(*bitmap)) {
        GPostScript::RasterDescription d;
        d.bitmap = bitmap;
        d.source = bitmap->bounds();
        // Twice as wide as the source but equally high, so the two directions scale differently.
        d.destination = GRect(0, 0, 2 * bitmap->bounds().width(), bitmap->bounds().height());
        ps.writeRaster(d);
        GRasterPaint paint(*bitmap, 1, 0);
        ps.downloadPattern(&paint, 1);
    } else if (auto* raster = dynamic_cast<GRasterGraphic*>(&object)) {
        GBitmap image;
        if (smallEnough(raster->bitmap(image)))
            raster->accept(&ps);
    } else if (auto* paint = dynamic_cast<GRasterPaint*>(&object); paint && smallEnough(paint->bitmap())) {
        ps.downloadPattern(paint, 2);
    }
    GPageEnd pageEnd;
    ps.visitPageEnd(&pageEnd);
    GDocumentEnd end;
    ps.visitDocumentEnd(&end);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzstreams::forEachFormat(data, size, [](RWvistream& in) {
        while (in.good()) {
            // A null object ends this format only, because the return leaves the lambda and not
            // the fuzzer's entry function.
            std::unique_ptr<GObject> obj(GClassRegistration::restoreAs<GObject>(in));
            if (!obj)
                return;
            draw(*obj, 1, 2);
            draw(*obj, 0, 0);
        }
    });
    return 0;
}
