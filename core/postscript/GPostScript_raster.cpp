// The back-end's bitmaps: images of raster commands and the patterns of
// pens and brushes go through one raster pipeline and leave as the
// procset's image or pattern operators with their rows in blocks.

#include "GPostScript.h"

#include "GAttributeComposite.h"
#include "GBitmap.h"
#include "GBitmapImp.h"
#include "GBrush.h"
#include "GClassIds.h"
#include "GClip.h"
#include "GClipToSingleRectangle.h"
#include "GColor.h"
#include "GColorPaint.h"
#include "GGraphicBundle.h"
#include "GLzwBitmap.h"
#include "GMedia.h"
#include "GNoBrush.h"
#include "GNoPen.h"
#include "GPackBitsStage.h"
#include "GPaletteTable.h"
#include "GPen.h"
#include "GRGBColor.h"
#include "GRasterGraphic.h"
#include "GRasterOperation.h"
#include "GRasterPaint.h"
#include "GRasterPipeline.h"
#include "GRasterPipelineDescription.h"
#include "GRasterRowReader.h"
#include "GScaleFactors.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GTextEscapements.h"
#include "GTextString.h"
#include "GTextStringGraphic.h"
#include "GTransformAttribute.h"
#include "GUncompressedStage.h"
#include "RWByteOrder.h"
#include "UprightRaster.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// Handed to the row reader as the size limit for one block. Rows are fetched block by block, so
// the finished bitmap need not be held whole.
constexpr std::uint32_t blockBytes = 16384;

// An LZW-packed bitmap made plain; the bitmap itself when that fails.
GBitmap expanded(const GBitmap& bitmap)
{
    if (!bitmap.isCompressed())
        return bitmap;
    GBitmap plain = expandedLzwBitmap(bitmap);
    return plain.isNull() ? bitmap : plain;
}

// The palette's colours as bytes (`channels` per colour), padded with
// zeros to 2 to the power of the bits per pixel entries.
std::vector<std::uint8_t> paletteBytes(GPaletteTable& palette, std::int32_t bitsPerPixel, int channels)
{
    // A depth of 1 gives 2 entries, 4 gives 16 and 8 gives 256. Depths outside 1 to 8 fall back to
    // 256 entries.
    const std::size_t entries = bitsPerPixel > 0 && bitsPerPixel <= 8 ? std::size_t{1} << bitsPerPixel : 256;
    std::vector<std::uint8_t> bytes(entries * static_cast<std::size_t>(channels), 0);
    // A negative count is raised to zero before the unsigned cast, which would turn it into a huge
    // number. Colours past the last index are dropped: 200 colours at 8 bits fill 200 entries and
    // leave 56 at zero, while 300 are cut to 256.
    const std::size_t given =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(palette.entries(), 0)), entries);
    for (std::size_t i = 0; i < given; ++i) {
        const GColor* color = palette.at(i);
        // A missing colour keeps its zero bytes, so the colours after it stay at their own index.
        if (!color)
            continue;
        const GRGBColor rgb = color->rgb();
        if (channels == 3) {
            bytes[3 * i] = rgb.red();
            bytes[3 * i + 1] = rgb.green();
            bytes[3 * i + 2] = rgb.blue();
        } else {
            // The weights 30, 59 and 11 add up to 100, so white gives 25500 / 100 = 255 and pure
            // green 15045 / 100 = 150, rounded down.
            bytes[i] =
                static_cast<std::uint8_t>((30u * rgb.red() + 11u * rgb.blue() + 59u * rgb.green()) / 100u);
        }
    }
    return bytes;
}

// The clip of a graphic state, whose bundle may sit inside it.
const GClip* clipIn(const GAttributeComposite& state)
{
    // Depth first, in entry order: a nested composite is searched completely before the next
    // entry, and the first clip met wins. Null entries pass through, since dynamic_cast of a null
    // pointer gives null.
    for (int i = 0; i < state.entries(); ++i) {
        GAttribute* member = state.at(static_cast<std::uint32_t>(i));
        if (auto* clip = dynamic_cast<const GClip*>(member))
            return clip;
        if (auto* inner = dynamic_cast<const GAttributeComposite*>(member))
            if (const GClip* clip = clipIn(*inner))
                return clip;
    }
    return nullptr;
}

} // namespace

// Returns the mapping flag writeRaster hands to the Begin operators: 1 when a palette was sent, 0
// when the colour space alone was chosen. Pixels of 24 bits carry their colour themselves, so a
// palette given with them is ignored.
std::int32_t GPostScript::writeRgbPalette(GPaletteTable* palette, std::int32_t bitsPerPixel)
{
    if (!palette || bitsPerPixel == 24) {
        writer_->psSetImageColorSpace(1);
        return 0;
    }
    // Three bytes per entry, padded to the full index range: a 4-bit image sends 48 bytes even if
    // its palette names fewer colours.
    const std::vector<std::uint8_t> bytes = paletteBytes(*palette, bitsPerPixel, 3);
    writer_->psSetPalette(1, 8, bytes.data(), rwbytes::clampTo<std::uint32_t>(bytes.size()));
    return 1;
}

// The grey twin of writeRgbPalette with the same return values. It sends one brightness byte per
// entry, so a 4-bit image sends 16 bytes.
std::int32_t GPostScript::writeGrayPalette(GPaletteTable* palette, std::int32_t bitsPerPixel)
{
    if (!palette) {
        writer_->psSetImageColorSpace(0);
        return 0;
    }
    const std::vector<std::uint8_t> bytes = paletteBytes(*palette, bitsPerPixel, 1);
    writer_->psSetPalette(0, 8, bytes.data(), rwbytes::clampTo<std::uint32_t>(bytes.size()));
    return 1;
}

// Takes the description by value because the pipeline cuts its destination rectangle, and the
// caller's copy must stay whole. The skipped returns all come before the first call on the writer,
// so a raster that is given up leaves no half-open image operator in the output.
GRasterSent GPostScript::writeRaster(RasterDescription description)
{
    if (!description.bitmap || description.bitmap->isNull())
        return GRasterSent::skipped;
    PSLIB& w = *writer_;
    const bool pattern = description.pattern != 0;

    // Grey output may dither where the data would shrink, except at 1,200
    // dpi and with the enhancement switch.
    using Description = GRasterPipelineDescription;
    // Patterns go out uncompressed whatever the final stage setting is. The compression number has
    // to agree with the stage built below, because it is what the data operators are told about
    // the bytes.
    const bool runLength = !pattern && finalStage_ == 3;
    const std::int32_t compression = runLength ? 1 : 0;
    std::unique_ptr<GRasterStage> finalStage;
    if (runLength)
        finalStage = std::make_unique<GPackBitsStage>(1, GRasterEncoderStage::Invert::No);
    else
        finalStage = std::make_unique<GUncompressedStage>(1, GRasterEncoderStage::Invert::No);
    // One axis at 1,200 dpi is enough to switch dithering off, so a 1200 by 600 device does not
    // dither either.
    const bool dither = !colorOutput_ && !enhancement_ && xResolution_ != 1200 && yResolution_ != 1200;
    // The pipeline is given a plain bitmap, since LZW data is unpacked first, and it takes over
    // the final stage. From here on depth, size and palette are asked of the pipeline and not of
    // the source bitmap, because its stages may change them.
    GRasterPipeline pipeline(Description::forDevice(
        expanded(*description.bitmap), description.source, description.destination, description.clip,
        std::move(finalStage), colorOutput_ ? Description::Output::colour : Description::Output::grey,
        dither ? Description::Dithering::whenShrinking : Description::Dithering::off, ditherMatrix()));

    const std::uint8_t bitsPerPixel = pipeline.bitsPerPixel();
    std::int32_t depth = 0;
    // The operators want bits per component, not per pixel: 24-bit pixels are three components of
    // 8, so depth becomes 8. Other depths, 16 for instance, are not sent.
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
        depth = bitsPerPixel;
        break;
    case 24:
        depth = 8;
        break;
    default:
        return GRasterSent::skipped;
    }
    const GRect bounds = pipeline.bounds();
    const std::int32_t width = bounds.width();
    const std::int32_t height = bounds.height();
    if (width <= 0 || height <= 0)
        return GRasterSent::skipped;
    // The image reads exactly the rows it was promised: a pipeline that
    // ends early is made up with blank rows.
    const std::uint32_t plainRow =
        (static_cast<std::uint32_t>(bitsPerPixel) * static_cast<std::uint32_t>(width) + 7) / 8;
    // A row is rounded up to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes at 1 bit, and (240
    // + 7) / 8 = 30 bytes at 24 bits.
    std::vector<std::uint8_t> blank(plainRow, 0);
    // The blank row must be packed like the real rows, as it joins the same PackBits stream and
    // raw zeros would be read as run codes. The buffer starts at the worst-case size and is cut to
    // the length the encoder reports.
    if (runLength) {
        std::vector<std::uint8_t> coded(GPackBitsStage::maxEncodedBytes(plainRow));
        coded.resize(GPackBitsStage::encode(blank.data(), plainRow, coded.data()));
        blank = std::move(coded);
    }
    GRasterRowReader::Options blocks;
    blocks.blockLimit = blockBytes;
    blocks.padRow = std::move(blank);
    // The reader draws from the pipeline while the loop below runs, so the pipeline has to outlive
    // it. The height fixes how many rows it must deliver, blank ones included.
    GRasterRowReader rows(pipeline, static_cast<std::uint32_t>(height), blocks);
    if (!rows.isReady()) {
        sink_.keep(GChannelSink::outOfMemory);
        return GRasterSent::skipped;
    }

    // Rows below 24 bits without a palette are grey levels: DeviceRGB would
    // read them as three components per pixel.
    GPaletteTable* palette = pipeline.palette();
    // Chosen before the Begin operators because they take the flag as an argument. On a colour
    // device an 8-bit image with a grey palette sends grey entries and maps them, one without a
    // palette selects grey with mapping 0, and a 24-bit image selects RGB with mapping 0.
    std::int32_t mapping = 0;
    if (!colorOutput_ || (palette && bitsPerPixel <= 8 && palette->isGray()) ||
        (!palette && bitsPerPixel < 24))
        mapping = writeGrayPalette(palette, bitsPerPixel);
    else
        mapping = writeRgbPalette(palette, bitsPerPixel);

    // The destination is read after the pipeline cut it to the clip.
    const GRect& destination = description.destination;
    // The Begin operators receive sizes but no position, so the current point must be at the top
    // left corner before they are written.
    w.psMoveLine(destination.left(), destination.top());
    if (pattern) {
        w.psBeginPattern(mapping, depth, width, height, destination.width(), destination.height(),
                         description.transparent);
    } else {
        // An image puts its blocks into one data section opened here, with length 0 set and the
        // full height announced from row 0. A pattern instead states length, first row and row
        // count for each block and wraps it in a data section of its own. Transparency is an
        // argument for a pattern and a separate operator for a 1-bit image.
        w.psBeginImage(mapping, depth, width, height, destination.width(), destination.height());
        if (description.transparent != 0 && bitsPerPixel == 1)
            w.psImageTransparent();
        w.psSetDataLength(0);
        w.psImageData(0, height, compression);
        w.psBeginData(compression, false);
    }
    // A block without rows marks the end. The loop must run until then, because the image operator
    // was promised the full height.
    for (GRasterRowReader::Block block = rows.nextBlock(); block.rows != 0; block = rows.nextBlock()) {
        const auto size = rwbytes::clampTo<std::uint32_t>(block.bytes.size());
        if (pattern) {
            w.psSetDataLength(size);
            w.psPatternData(static_cast<std::int32_t>(block.firstRow), static_cast<std::int32_t>(block.rows),
                            compression);
            w.psBeginData(compression, true);
            w.psWriteEncodedData(block.bytes.data(), size);
            w.psEndData(compression, true);
        } else {
            w.psWriteEncodedData(block.bytes.data(), size);
        }
    }
    if (pattern) {
        w.psEndPattern();
    } else {
        // Closes the single section opened before the loop; pattern sections were closed block by
        // block.
        w.psEndData(compression, true);
        w.psEndImage();
    }
    return GRasterSent::written;
}

// Reads scale, clip and operation from the graphic state, narrows the printable area to the clip,
// asks the graphic for its rectangles within that area and turns the picture upright. An operation
// that needs more than a copy goes to drawOperationResult, the rest straight to writeRaster. Early
// exits still report a pending write error.
std::int16_t GPostScript::visitRasterGraphic(GRasterGraphic* graphic)
{
    switchMode(drawingMode);
    if (!graphic)
        return takeWriteError();
    // Without a graphic bundle: no transform and no clip.
    GObject* bundle = stateFor(SettingKey::graphicState);
    float sx = 1.0f;
    float sy = 1.0f;
    const GClip* clip = nullptr;
    bool transparent = false;
    if (auto* composite = dynamic_cast<GAttributeComposite*>(bundle)) {
        // Source AND page: a 1-bit image's white bits leave the page as it is.
        if (auto* rop = dynamic_cast<GRasterOperation*>(composite->findByClassId(GClassId::GRasterOperation)))
            transparent = rop->codeForm() != 2 && (rop->code() & 0xFF) == 0x88;
        if (auto* transform =
                dynamic_cast<GTransformAttribute*>(composite->findByClassId(GClassId::GTransformAttribute))) {
            GScaleFactors scale;
            transform->scale(scale);
            // A scale of zero counts as 1, since the printable size is divided by it below.
            sx = scale.x() != 0.0f ? scale.x() : 1.0f;
            sy = scale.y() != 0.0f ? scale.y() : 1.0f;
        }
        clip = clipIn(*composite);
    }

    // The printable area in unscaled units.
    auto extent = [](std::int32_t dots, float scale) {
        // With 4800 dots, a scale of 0.5 gives 9600 units, while 0.1 would give 48000 and is held
        // at 32767. The negated comparison also catches NaN, which fails every ordered comparison,
        // as well as negative results, before the cast to 16 bits.
        const float v = static_cast<float>(dots) / scale;
        if (!(v >= 0.0f) || v > 32767.0f)
            return std::int16_t{32767};
        return static_cast<std::int16_t>(v);
    };
    auto* medium = dynamic_cast<GMedia*>(currentMedium_.get());
    GRect printable(0, 0, medium ? extent(medium->printableSize().x(), sx) : std::int16_t{32767},
                    medium ? extent(medium->printableSize().y(), sy) : std::int16_t{32767});
    // A page shrunk into a cell of a sheet (n-up, booklet) has its own
    // margins inside the sheet's printable area: the area is the sheet's,
    // taken back to the page, as shapes there print.
    if (medium && (sx != 1.0f || sy != 1.0f))
        printable = printableAreaForText().box;
    // Without a clip, or with one whose region is 1 or that yields no bounds, the printable area
    // alone limits the picture. An empty overlap means nothing can show, so nothing is sent.
    GRect area = printable;
    GRect bounds;
    if (clip && clip->region() != 1 && clip->bounds(bounds)) {
        bounds.intersection(printable, area);
        if (area.isEmpty())
            return takeWriteError();
    }

    const GClipToSingleRectangle visible(area, 0, 1, 177);
    GRect source;
    GRect destination;
    graphic->clipRects(&visible, source, destination);
    GBitmap bitmap;
    graphic->bitmap(bitmap);
    // A mirrored picture reads as empty rectangles: it goes as its bitmap
    // turned over, and a source past the bitmap's edge is cut to it.
    UprightRaster upright;
    if (!uprightRaster(bitmap, source, destination, upright, &area))
        return takeWriteError();
    RasterDescription d;
    d.bitmap = &upright.image;
    d.clip = &visible;
    d.source = upright.source;
    d.destination = upright.destination;
    d.transparent = transparent ? 1 : 0;
    auto* composite = dynamic_cast<GAttributeComposite*>(bundle);
    // True means the masks are already written and lastLayer_ holds this image's layer, so the
    // code below must not run. Otherwise the plain image goes out, and the remembered layer is
    // dropped first so that a later operation does not build on one from before this image.
    if (composite && drawOperationResult(*composite, d))
        return takeWriteError();
    lastLayer_.reset();
    writeRaster(d);
    return takeWriteError();
}

// Returns true when it has drawn the image itself. False leaves the drawing to the caller: there
// is no operation, its code form is 2, it is a plain source copy, or no layer could be made.
bool GPostScript::drawOperationResult(const GAttributeComposite& bundle, const RasterDescription& image)
{
    const auto* rop = dynamic_cast<const GRasterOperation*>(bundle.findByClassId(GClassId::GRasterOperation));
    if (!rop || rop->codeForm() == 2 || !image.bitmap)
        return false;
    // The brush is the operation's pattern: a solid colour, else black.
    RasterOperationResult::Rgb brush{0, 0, 0};
    if (const auto* b = dynamic_cast<const GBrush*>(bundle.findByKey(SettingKey::brush)))
        if (const auto* paint = dynamic_cast<const GColorPaint*>(b->paint()); paint && paint->color()) {
            const GRGBColor rgb = paint->color()->rgb();
            brush = {rgb.red(), rgb.green(), rgb.blue()};
        }
    const RasterOperationResult result(static_cast<std::uint8_t>(rop->code() & 0xFF), brush);
    if (result.isSourceCopy())
        return false;
    // The layer of the previous operation goes in when there is one, so that successive images can
    // be worked out together; otherwise a null pointer does.
    std::optional<RasterOperationResult::Layer> layer =
        result.layerOf(*image.bitmap, image.source, image.destination, lastLayer_ ? &*lastLayer_ : nullptr);
    if (!layer)
        return false;
    // Each mask is sent as a transparent raster of its own. Its source is the full mask bitmap,
    // while destination and clip stay those of the image, so the masks fall on the same place.
    for (RasterOperationResult::Mask& mask : RasterOperationResult::masksOf(*layer)) {
        RasterDescription d = image;
        d.bitmap = &mask.bitmap;
        d.source = mask.bitmap.bounds();
        d.transparent = 1;
        writeRaster(d);
    }
    lastLayer_ = std::move(layer);
    return true;
}

// Sends the paint's bitmap as a pattern and returns 1 if it was written. A null paint, a null
// bitmap or an empty one gives 0, as does a raster that writeRaster skipped.
std::int32_t GPostScript::downloadPattern(GRasterPaint* paint, std::int32_t value)
{
    if (!paint)
        return 0;
    GBitmap bitmap = paint->bitmap();
    if (bitmap.isNull())
        return 0;
    const GRect bounds = bitmap.bounds();
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return 0;
    // The enlargement follows the vertical resolution in steps of 150 dpi: 600 gives 4, 300 gives
    // 2, and 72 would give 0 and is raised to 1.
    std::int32_t factor = 1;
    if (paint->firstFlag() || (patternScaling_ && paint->combinedFlags() == 0))
        factor = std::max<std::int32_t>(yResolution_ / 150, 1);
    // The cell is square, measured by the shorter side: 8 by 8 pixels at factor 4 make 32 by 32
    // dots. The cap keeps the cast to 16 bits below from wrapping.
    const std::int32_t side =
        std::min<std::int32_t>(std::min(bounds.width() * factor, bounds.height() * factor), 32767);
    RasterDescription d;
    d.bitmap = &bitmap;
    d.source = bounds;
    d.destination = GRect(0, 0, static_cast<std::int16_t>(side), static_cast<std::int16_t>(side));
    d.pattern = 1;
    d.transparent = paint->combinedFlags();
    d.value = value;
    return writeRaster(d) == GRasterSent::written ? 1 : 0;
}

std::int16_t GPostScript::visitRasterOperation(GRasterOperation* rop)
{
    switchMode(drawingMode);
    // The whole code is sent, not just its low byte. The top four bits decide transparency: 0xA0F0
    // switches it on, 0x80F0 off.
    if (rop && rop->codeForm() == 1) {
        writer_->psSetRop(rop->code());
        writer_->psSetTransparency((rop->code() & 0xF000) == 0xA000 ? 1 : 0);
    }
    if (rop)
        rop->setChanged(0);
    // The brush and pen paint what the operation gives: sent again when
    // that differs from their own colours before or after.
    const std::uint16_t code = rop && rop->codeForm() != 2 ? rop->code() & 0xFF : 0xF0;
    // In a ternary operation code bits 0 and 1 give the result for a black pattern and bits 4 and
    // 5 for a white one, over either page value with a zero source. 0xF0 passes, having 00 and 11
    // there; 0x5A fails with 10 in the low pair.
    const bool plain = (code & 0x03) == 0 && (code & 0x30) == 0x30; // paints the pattern over any page
    // The resend is left out just when the old and the new operation both paint plainly. Leaving a
    // special operation needs it too, or its altered colours would stay in force.
    const bool resend = !(plain && paintsPlain_);
    paintsPlain_ = plain;
    if (GAttribute* state = resend ? stateFor(SettingKey::graphicState) : nullptr) {
        GObject* brush = state->findByKey(SettingKey::brush);
        if (auto* solid = dynamic_cast<GBrush*>(brush); solid && !dynamic_cast<GNoBrush*>(brush))
            if (auto* paint = dynamic_cast<GColorPaint*>(solid->paint()))
                setBrushColor(paint);
        GObject* pen = state->findByKey(SettingKey::pen);
        if (auto* drawn = dynamic_cast<GPen*>(pen); drawn && !dynamic_cast<GNoPen*>(pen))
            if (auto* paint = dynamic_cast<GColorPaint*>(drawn->paint()))
                setPenColor(paint);
    }
    return takeWriteError();
}

// ---- Where text can be seen ----------------------------------------------------------------

GPostScript::TextArea GPostScript::printableAreaForText()
{
    TextArea area;
    if (auto* bundle = dynamic_cast<GAttributeComposite*>(stateFor(SettingKey::graphicState)))
        if (auto* transform =
                dynamic_cast<GTransformAttribute*>(bundle->findByClassId(GClassId::GTransformAttribute))) {
            GScaleFactors scale;
            transform->scale(scale);
            area.xScale = scale.x() != 0.0f ? scale.x() : 1.0f;
            area.yScale = scale.y() != 0.0f ? scale.y() : 1.0f;
            transform->origin(area.origin);
            // Brings the angle into 0 to 359, since % keeps the sign: -90 becomes 270 and 450
            // becomes 90.
            area.angle = ((transform->angle() % 360) + 360) % 360;
        }
    auto* medium = dynamic_cast<GMedia*>(currentMedium_.get());
    const std::int32_t width = medium ? medium->printableSize().x() : 32767;
    const std::int32_t height = medium ? medium->printableSize().y() : 32767;
    // A device point d comes from the page point p as d = origin + R(angle)
    // (scale p); the printable rectangle's corners are taken back.
    const auto back = [&](std::int32_t dx, std::int32_t dy) {
        // The steps undo the transform in reverse order: origin off, rotation back, then division
        // by the scale. With angle 90, origin (100, 0) and scale 1 the device point (0, 0) becomes
        // x = -100, y = 0 and then the page point (0, 100). Angles other than 90, 180 and 270 are
        // taken without rotation.
        const double x = dx - area.origin.x();
        const double y = dy - area.origin.y();
        double px = x;
        double py = y;
        if (area.angle == 90) {
            px = y;
            py = -x;
        } else if (area.angle == 180) {
            px = -x;
            py = -y;
        } else if (area.angle == 270) {
            px = -y;
            py = x;
        }
        return std::pair{px / area.xScale, py / area.yScale};
    };
    // Rotation swaps the corners' roles, so the box is the minimum and maximum over all four. The
    // limits start reversed so that a corner within 16-bit range replaces them.
    double left = 32767, top = 32767, right = -32768, bottom = -32768;
    for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{width, 0}, std::pair{0, height}, std::pair{width, height}}) {
        const auto [px, py] = back(dx, dy);
        left = std::min(left, px);
        right = std::max(right, px);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
    }
    const auto clamp16 = [](double v) {
        // Rounds to the nearest unit, halves upwards: 2.5 gives 3 and -2.5 gives -2. Clamping
        // comes before the cast, because converting a double outside the 16-bit range is
        // undefined.
        return static_cast<std::int16_t>(std::clamp(std::floor(v + 0.5), -32768.0, 32767.0));
    };
    area.box = GRect(clamp16(left), clamp16(top), clamp16(right), clamp16(bottom));
    return area;
}

std::uint16_t GPostScript::countVisibleCharacters(const GTextStringGraphic& text, std::uint16_t& first)
{
    // 0xFFFF stands for no visible character and remains if the count returned is 0.
    first = 0xFFFF;
    const GTextString* codes = text.text();
    if (!codes)
        return 0;
    GRect box = printableAreaForText().box;
    if (auto* bundle = dynamic_cast<GAttributeComposite*>(stateFor(SettingKey::graphicState))) {
        GRect bounds;
        const GClip* clip = clipIn(*bundle);
        if (clip && clip->region() != 1 && clip->bounds(bounds)) {
            GRect inside;
            bounds.intersection(box, inside);
            if (inside.isEmpty())
                return 0;
            box = inside;
        }
    }
    const GTextEscapements* advances = text.escapements();
    // Positions are summed in 32 bits, as the advances of a long run can exceed 16.
    std::int32_t x = text.startPoint().x();
    std::int32_t y = text.startPoint().y();
    std::uint16_t visible = 0;
    for (std::uint16_t i = 0; i < codes->length(); ++i) {
        // A character is judged by its starting point alone, with the box edges counted as inside.
        // One that begins left of the box and reaches into it is not counted.
        const bool inside = x >= box.left() && x <= box.right() && y >= box.top() && y <= box.bottom();
        if (inside) {
            if (visible == 0)
                first = i;
            ++visible;
        }
        // The advance is added after the test, so with start 10 and advances of 5 the characters
        // are tested at 10, 15 and 20. Without advances they all stay on the starting point and
        // are counted together or not at all.
        if (advances) {
            x += advances->xAt(i);
            y += advances->yAt(i);
        }
    }
    return visible;
}
