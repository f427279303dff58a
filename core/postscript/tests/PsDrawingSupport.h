#pragma once
// What the drawing and raster tests share: a job on the fixture's
// PostScript printer with one page open, the bytes written since the last
// look, and small bitmaps.

#include "GBitmap.h"
#include "GBitmapDescription.h"
#include "GPaletteTable.h"
#include "GPoint.h"
#include "GScaleFactors.h"
#include "GTransformAttribute.h"
#include "PsTestSupport.h"

#include <algorithm>
#include <cstring>

namespace pstest {

/// A page of a job, opened with a page transform at the printable origin
/// (0, 0) unless told otherwise.
class DrawingJob {
public:
    explicit DrawingJob(const std::vector<Setting>& documentSettings = {},
                        const std::vector<Setting>& pageSettings = {}, bool transform = true)
    {
        ok_ = printer_.start(documentSettings) == 0;
        GState* state = stateWith(256, pageSettings, letter());
        if (transform)
            state->append(new GTransformAttribute(0, GPoint(0, 0), GScaleFactors()));
        ok_ = ok_ && printer_.play(new GPageStart(state, 0)) == 0;
        mark_ = printer_.output().size();
    }

    bool ok() const { return ok_ && backEnd(); }
    PsPrinter& printer() { return printer_; }
    GPostScript* backEnd() const { return printer_.backEnd(); }

    /// Everything the back-end wrote since the job started or the last call.
    std::string since()
    {
        backEnd()->writer().psFlush();
        const std::string out = printer_.output();
        std::string part = out.substr(std::min(mark_, out.size()));
        mark_ = out.size();
        return part;
    }

    /// Ends the page and the job; the whole job.
    std::string finish()
    {
        printer_.pageEnd();
        printer_.end();
        return printer_.output();
    }

private:
    PsPrinter printer_;
    bool ok_ = false;
    std::size_t mark_ = 0;
};

/// A bitmap of `width` x `height` pixels, rows `bits` (aligned to one byte).
inline GBitmap bitmapOf(std::int16_t width, std::int16_t height, std::uint8_t bitsPerPixel,
                        const std::vector<std::uint8_t>& bits, GPaletteTable* palette = nullptr)
{
    GBitmapDescription d;
    d.ownsBits = 1;
    d.byteSize = static_cast<std::uint32_t>(bits.size());
    d.bits = new std::uint8_t[std::max<std::size_t>(bits.size(), 1)];
    if (!bits.empty())
        std::memcpy(d.bits, bits.data(), bits.size());
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, width, height);
    d.bitsPerPixel = bitsPerPixel;
    d.channelOrder = 1;
    d.palette = palette;
    return GBitmap(d);
}

/// Rows of `rowBytes` bytes, each byte `value`.
inline std::vector<std::uint8_t> filled(std::size_t rowBytes, std::size_t rows, std::uint8_t value)
{
    return std::vector<std::uint8_t>(rowBytes * rows, value);
}

inline std::size_t countOf(const std::string& s, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

} // namespace pstest
