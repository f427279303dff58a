/*
 * Keeps an ordered list of colours that the table owns and deletes. Colours come in as copies
 * through the constructors and assignment, or as freshly restored objects that are adopted without
 * copying. Saving writes the version and the count before the colour records, and restoring reads
 * them in that order, checking each before going on. Since an index is a colour's meaning to a
 * bitmap, order counts in comparison as well as in storage.
 */
#include "GPaletteTable.h"

#include "GRGBColor.h"
#include "GStoredFields.h"
#include "RWByteOrder.h"
#include "RWBoundsErr.h"

#include <string>

GOBJECT_DEFINE(GPaletteTable)

GPaletteTable::GPaletteTable()
{
    // White comes first here, the reverse of GPixelConverterStage::blackAndWhite.
    colours_.append(new GRGBColor(255, 255, 255, 255));
    colours_.append(new GRGBColor(0, 0, 0, 255));
}

GPaletteTable::GPaletteTable(const RWTPtrOrderedVector<GColor>& colours)
{
    // Null pointers are passed over at this point, so the other methods can use entries without
    // testing them.
    for (std::size_t i = 0; i < colours.entries(); ++i)
        if (const GColor* c = colours(i))
            colours_.append(static_cast<GColor*>(c->copy()));
}

GPaletteTable::GPaletteTable(const GPaletteTable& other) : GObject(other)
{
    for (std::size_t i = 0; i < other.colours_.entries(); ++i)
        colours_.append(static_cast<GColor*>(other.colours_(i)->copy()));
}

GPaletteTable& GPaletteTable::operator=(const GPaletteTable& other)
{
    // Without this test, self-assignment would delete the colours before copying them.
    if (this != &other) {
        removeColours();
        GObject::operator=(other);
        for (std::size_t i = 0; i < other.colours_.entries(); ++i)
            colours_.append(static_cast<GColor*>(other.colours_(i)->copy()));
    }
    return *this;
}

GPaletteTable::~GPaletteTable()
{
    colours_.clearAndDestroy();
}

void GPaletteTable::removeColours()
{
    colours_.clearAndDestroy();
    // The fresh vector brings the capacity back to storageStep after a large palette.
    colours_ = RWTPtrOrderedVector<GColor>(storageStep);
}

GColor* GPaletteTable::at(std::size_t index) const
{
    if (index >= colours_.entries())
        throw RWBoundsErr("GPaletteTable::at: index " + std::to_string(index) + " out of range " +
                          std::to_string(colours_.entries()));
    return colours_(index);
}

int GPaletteTable::entries() const
{
    return rwbytes::clampTo<int>(colours_.entries());
}

int GPaletteTable::isGray() const
{
    for (std::size_t i = 0; i < colours_.entries(); ++i) {
        GRGBColor c = colours_(i)->rgb();
        if (c.red() != c.green() || c.green() != c.blue())
            return 0;
    }
    return 1;
}

int GPaletteTable::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GPaletteTable*>(other);
    if (!o || o->colours_.entries() != colours_.entries())
        return 0;
    for (std::size_t i = 0; i < colours_.entries(); ++i)
        if (colours_(i)->notEqualTo(o->colours_(i)))
            return 0;
    return 1;
}

std::uint32_t GPaletteTable::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // The 8 bytes are the version word and the count, four each.
    std::uint32_t size = GObject::binaryStoreSize() + 8;
    for (std::size_t i = 0; i < colours_.entries(); ++i)
        size += RWCollectable::recordStoreSize(colours_(i));
    return size;
}

template <typename Out> void GPaletteTable::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, rwbytes::clampTo<std::uint32_t>(colours_.entries()));
    for (std::size_t i = 0; i < colours_.entries(); ++i)
        out << static_cast<const RWCollectable*>(colours_(i));
}

template <typename In> void GPaletteTable::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    // Checked before removeColours, so a refused version leaves the present colours in place.
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    removeColours();
    std::uint32_t count = 0;
    // The count is held against the smallest possible record size, so a corrupt value can't drive
    // the loop. The old colours are already gone here, so a failure leaves the list empty.
    if (!gstored::get(in, count) || !gstored::fits(in, count, RWCollectable::nilStoreSize))
        return;
    for (std::uint32_t i = 0; i < count && gstored::good(in); ++i) {
        const std::size_t mark = RWCollectable::restoreMark(in);
        GObject* obj = GObject::restoreChild(in, Holding::owned);
        // A null record also fails the cast and takes the drop path. Dropped records leave no gap:
        // if the second of three is dropped, the third lands at index 1 and entries() is 2.
        if (auto* colour = dynamic_cast<GColor*>(obj))
            colours_.append(colour);
        else
            GObject::dropRestored(in, mark, obj);
    }
}

GSTORED_FORM_DEFINE(GPaletteTable)
