/*
 * Builds a small two-colour bitmap from a fixed table of hatch patterns and handles its
 * registration and storage. The constructor picks a pattern, copies its bytes into a description,
 * adds a palette and adopts the resulting GBitmapImp. A static object registers the class by name
 * while the program starts and removes it at exit. The stored form is GBitmap's followed by a
 * second version word.
 */
#include "GHatchPattern.h"

#include "GPaletteTable.h"
#include "GStoredFields.h"
#include "RWFactory.h"
#include "RWTPtrOrderedVector.h"

#include <cstring>

// The factory protocol by hand: the id belongs to GBitmap, so this class
// registers under its name only.
static_assert(GClassTable::hasClass(GClassId::GHatchPattern, "GHatchPattern"));

RWCollectable* GHatchPattern::newSpecies() const
{
    return new GHatchPattern;
}

RWCollectable* GHatchPattern::copy() const
{
    return new GHatchPattern(*this);
}

RWClassID GHatchPattern::isA() const
{
    return GClassId::GHatchPattern;
}

RWCollectable* GHatchPattern::createForFactory()
{
    return new GHatchPattern;
}

void GHatchPattern::addToFactory()
{
    // Name lookup creates a GHatchPattern; the id is passed along but stays bound to GBitmap.
    rwAddNameToFactory(&GHatchPattern::createForFactory, GClassId::GHatchPattern,
                       RWStringID("GHatchPattern"));
}

void GHatchPattern::removeFromFactory()
{
    rwRemoveFromFactory(RWStringID("GHatchPattern"));
}

int GHatchPattern::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GHatchPattern, id);
}

RWvistream& operator>>(RWvistream& s, GHatchPattern*& p)
{
    p = GClassRegistration::restoreAs<GHatchPattern>(s);
    return s;
}

RWFile& operator>>(RWFile& f, GHatchPattern*& p)
{
    p = GClassRegistration::restoreAs<GHatchPattern>(f);
    return f;
}

namespace {

struct HatchRegistration {
    HatchRegistration() { GHatchPattern::addToFactory(); }
    ~HatchRegistration() { GHatchPattern::removeFromFactory(); }
    HatchRegistration(const HatchRegistration&) = delete;
    HatchRegistration& operator=(const HatchRegistration&) = delete;
};
// Its constructor and destructor do the work, so the object must stay although nothing refers to
// it.
const HatchRegistration registrationOfGHatchPattern;

// One byte per row, top row first, most significant bit leftmost.
constexpr std::uint8_t patterns[6][8] = {
    {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, // horizontal band of rows 0-1
    {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}, // vertical band of columns 0-1
    {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E}, // diagonal, top left to bottom right
    {0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F, 0x7E}, // diagonal, top right to bottom left
    {0x27, 0x8F, 0x8F, 0x27, 0x72, 0xF8, 0xF8, 0x72}, // diagonal cross
    {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}, // cross of rows 0-1 and columns 0-1
};

} // namespace

GHatchPattern::GHatchPattern() noexcept = default;

GHatchPattern::GHatchPattern(std::int32_t style, GRGBColor first, GRGBColor second)
{
    // Styles outside 0 to 4 fall back to entry 5, so -1 and 7 both give the cross and the index
    // stays inside the table.
    const std::uint8_t* pattern = patterns[(style >= 0 && style < 5) ? style : 5];
    RWTPtrOrderedVector<GColor> colours;
    // The order sets the palette indexes: first becomes 0 and second becomes 1. The list holds the
    // addresses of the parameters, which live until the constructor ends.
    colours.append(&first);
    colours.append(&second);
    GBitmapDescription d;
    d.ownsBits = 1;
    // The description is marked as owning its bits, so it needs a heap copy and not the constant
    // table.
    d.bits = new std::uint8_t[8];
    std::memcpy(d.bits, pattern, 8);
    d.byteSize = 8;
    // Eight pixels at 1 bit fill one byte, so byte alignment gives 8 rows of 1 byte, matching
    // byteSize 8.
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, 8, 8);
    d.bitsPerPixel = 1;
    d.planes = 1;
    d.channelOrder = 0;
    d.palette = new GPaletteTable(colours);
    adopt(new GBitmapImp(d));
}

GHatchPattern::~GHatchPattern() = default;

std::uint32_t GHatchPattern::binaryStoreSize() const
{
    return GBitmap::binaryStoreSize() + 4;
}

template <typename Out> void GHatchPattern::saveParts(Out& out) const
{
    GBitmap::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GHatchPattern::restoreParts(In& in)
{
    GBitmap::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t second = 0;
    gstored::get(in, second);
}

GSTORED_FORM_DEFINE(GHatchPattern)
