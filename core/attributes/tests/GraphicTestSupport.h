/*
 * Builds the objects that the stored-form tests write and read back. `samples` returns named
 * factories and not objects, so a test can make a fresh one whenever it needs it and owns what it
 * gets. The small builders for a bitmap, a dashed pen and a path supply the parts that take more
 * than one step. `fullBundle` stands apart: its values are tied to golden bytes, while the samples
 * can change without touching a golden file unless a shared builder changes.
 */
#pragma once
// Sample graphic attributes for the graphic-attribute tests: one object of
// every class with values other than its defaults, and a bundle holding all
// seven members.

#include "BitmapTestSupport.h"
#include "GBrush.h"
#include "GCap.h"
#include "GClipToPage.h"
#include "GClipToPath.h"
#include "GClipToRectangle.h"
#include "GClipToSingleRectangle.h"
#include "GColorMap.h"
#include "GColorPaint.h"
#include "GDashedPen.h"
#include "GFillMode.h"
#include "GGraphicBundle.h"
#include "GHalftone.h"
#include "GJoint.h"
#include "GMiterJoint.h"
#include "GNoBrush.h"
#include "GNoPen.h"
#include "GPathGraphic.h"
#include "GPen.h"
#include "GRGBColor.h"
#include "GRasterOperation.h"
#include "GRasterPaint.h"
#include "GRasterPaintImp.h"
#include "GTintavoAttribute.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace graphictest {

/// A 4 x 2 one-byte-per-pixel bitmap.
inline GBitmap sampleBitmap()
{
    // The list must hold width times height values, here 4 x 2 = 8.
    bitmaptest::Format f;
    f.width = 4;
    f.height = 2;
    return bitmaptest::makeBitmap(f, {1, 2, 3, 4, 5, 6, 7, 8});
}

inline GDashedPen* sampleDashedPen()
{
    // Handed to the pen and not freed here. The count passed next to it must equal the array's
    // length, 3.
    auto* dashes = new std::int16_t[3]{3, 2, 5};
    return new GDashedPen(dashes, 3, 2, new GColorPaint(new GRGBColor(0, 0, 255, 255)), 1, 160);
}

/// A closed path holding an open nested path.
inline GPathGraphic* samplePath()
{
    auto* path = new GPathGraphic(nullptr, 9);
    path->append(new GPathGraphic(nullptr, 10));
    // Closes the outer path only. The nested one stays open, so the stored form has to keep both
    // states apart.
    path->close();
    return path;
}

struct Sample {
    const char* name;
    // Makes a new object on each call; the caller must delete it or wrap it in a smart pointer.
    std::function<GObject*()> make;
};

/// One object of every registered class of the graphic attributes.
inline std::vector<Sample> samples()
{
    // Values differ from the defaults so that a field skipped on restoring is noticed: a cap is
    // constructed with style 1, hence the 0 here. A new class needs an entry to be covered by the
    // round trips.
    return {
        {"GCap", [] { return new GCap(0, 166); }},
        {"GJoint", [] { return new GJoint(2, 172); }},
        {"GMiterJoint", [] { return new GMiterJoint(4.5f, 172); }},
        {"GFillMode", [] { return new GFillMode(1, 182); }},
        {"GRasterOperation", [] { return new GRasterOperation(0xA0F0, 1, 183); }},
        {"GPen", [] { return new GPen(3, new GColorPaint(new GRGBColor(255, 0, 0, 255)), 160); }},
        {"GNoPen", [] { return new GNoPen(160); }},
        {"GDashedPen", [] { return sampleDashedPen(); }},
        {"GBrush", [] { return new GBrush(new GRasterPaint(sampleBitmap(), 1, 2), 154); }},
        {"GNoBrush", [] { return new GNoBrush(154); }},
        {"GColorPaint", [] { return new GColorPaint(new GRGBColor(1, 2, 3, 4)); }},
        {"GRasterPaint", [] { return new GRasterPaint(sampleBitmap(), 4, 8); }},
        {"GRasterPaintImp", [] { return new GRasterPaintImp(sampleBitmap()); }},
        {"GClipToPage", [] { return new GClipToPage(5); }},
        {"GClipToPath", [] { return new GClipToPath(samplePath(), 1, 0, 177); }},
        {"GClipToRectangle",
         [] {
             return new GClipToRectangle({GRect(0, 0, 10, 10), GRect(5, -5, 20, 8)}, 1, 0, 177);
         }},
        {"GClipToSingleRectangle", [] { return new GClipToSingleRectangle(GRect(1, 2, 30, 40), 0, 1, 177); }},
        {"GColorMap", [] { return new GColorMap(0x12345, 3); }},
        {"GHalftone", [] { return new GHalftone(62, 4); }},
        {"GTintavoAttribute", [] { return new GTintavoAttribute(295, 1, 2, 3, 4, 5, 250); }},
        {"GPathGraphic", [] { return samplePath(); }},
    };
}

/// A bundle of all seven members; serials cleared so its bytes are fixed.
inline std::unique_ptr<GGraphicBundle> fullBundle()
{
    auto bundle = std::make_unique<GGraphicBundle>();
    bundle->setBrush(new GNoBrush(0));
    bundle->setPen(new GPen(2, new GColorPaint(new GRGBColor(0, 128, 0, 255)), 0));
    bundle->setCap(new GCap(2, 0));
    bundle->setJoint(new GMiterJoint(3.0f, 0));
    bundle->setClip(new GClipToSingleRectangle(GRect(0, 0, 100, 50), 0, 1, 0));
    bundle->setFillMode(new GFillMode(0, 0));
    bundle->setRasterOperation(new GRasterOperation(0xF0, 0, 0));
    // Comes after the setters so that the members are covered too; one added later would bring its
    // own serial into the bytes.
    bundle->clearSerials();
    return bundle;
}

} // namespace graphictest
