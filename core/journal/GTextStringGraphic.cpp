/*
 * Turns a caller's codes, with advances or positions, into an owned GTextString and
 * GTextEscapements kept beside the font and start point. The main constructor picks the code size
 * and totals the advances; the two position constructors share buildFromPositions. Arrays may stay
 * borrowed until ownData, which also prepares the glyphs and remembers the font implementation
 * used, so that saveParts need not ask again. Font, text and escapements can each be null, after a
 * failed allocation for instance, so the methods test them before use.
 */
#include "GTextStringGraphic.h"

#include "GAngle.h"
#include "GCodeTable.h"
#include "GFont.h"
#include "GFontImp.h"
#include "GPeripheral.h"
#include "GStoredFields.h"
#include "GTextEscapements.h"
#include "GTextJustification.h"
#include "GTextString.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

GOBJECT_DEFINE(GTextStringGraphic)

namespace {

using Bytes = GArrayBuffer<std::uint8_t>;
using Words = GArrayBuffer<std::uint16_t>;
using Advances = GArrayBuffer<std::int16_t>;

// The holders only borrow the caller's arrays; a GArrayBuffer never writes
// into memory it borrows (it copies first), so the const may go.
template <typename T> T* borrowable(const T* p)
{
    return const_cast<T*>(p);
}

// Keeps an absent object absent. The cast is unchecked and relies on copy() returning an object of
// class T.
template <typename T> T* copyOf(const T* object)
{
    return object ? static_cast<T*>(object->copy()) : nullptr;
}

struct CodeRange {
    std::uint16_t first;
    std::uint16_t last;
};

// Both ends of a range belong to it.
bool inAny(std::uint16_t code, std::initializer_list<CodeRange> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [code](const CodeRange& r) { return code >= r.first && code <= r.last; });
}

// The user-defined (EUDC) areas of the encodings that have one.
bool isUserDefined(std::int32_t encoding, std::uint16_t code)
{
    const std::uint8_t lead = static_cast<std::uint8_t>(code >> 8);
    const std::uint8_t trail = static_cast<std::uint8_t>(code & 0xFF);
    switch (encoding) {
    case 16:
        return inAny(code, {{0xE000, 0xEDE7}});
    case 17:
        return inAny(code, {{0xF040, 0xF9FC}});
    case 18:
        return inAny(code, {{0x9A41, 0xA0FE}, {0xAA41, 0xAFFE}, {0xF8A1, 0xFEFE}});
    case 19:
        // Here the permitted trail bytes depend on the lead byte, so one range over the whole code
        // would admit too much: 0xA17E and 0xA180 count, but 0xA17F between them does not, and
        // 0xAA41 fails because that lead needs a trail from 0xA1.
        if (lead >= 0xA1 && lead <= 0xA7)
            return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xA0);
        if ((lead >= 0xAA && lead <= 0xAF) || (lead >= 0xF8 && lead <= 0xFE))
            return trail >= 0xA1 && trail <= 0xFE;
        return false;
    case 21:
        return inAny(code, {{0xC9A1, 0xC9FE}, {0xFEA1, 0xFEFE}});
    case 23:
        return inAny(code, {{0x8140, 0x8DFE}, {0x8E40, 0xA0FE}, {0xC6A1, 0xC8FE}, {0xFA40, 0xFEFE}});
    default:
        return false;
    }
}

// The differences of consecutive positions along one axis, or null when
// the run does not move along it.
Advances* stepsAlong(const GPoint* positions, std::uint16_t count, std::int16_t (GPoint::*axis)() const)
{
    bool moves = false;
    // The sum i + 1 is computed as int, so a count of 0 or 1 ends the loop before any position is
    // read, and a null array with count 0 is fine.
    for (std::uint16_t i = 0; i + 1 < count && !moves; ++i)
        moves = (positions[i + 1].*axis)() != (positions[i].*axis)();
    if (!moves)
        return nullptr;
    // The last character has no successor, so its step keeps the zero: positions 10, 18, 30 give
    // 8, 12, 0.
    Advances* steps = Advances::zeros(count);
    if (!steps)
        return nullptr;
    for (std::uint16_t i = 0; i + 1 < count; ++i)
        steps->set(i, static_cast<std::int16_t>((positions[i + 1].*axis)() - (positions[i].*axis)()));
    return steps;
}

} // namespace

GTextStringGraphic::GTextStringGraphic() noexcept = default;

GTextStringGraphic::GTextStringGraphic(GFont* font, std::int32_t encoding, const void* codes,
                                       const std::int16_t* advances, std::uint16_t count, const GPoint& start,
                                       GTextJustification* justification, GObject* state)
    : GGraphic(state, 0), font_(font), position_(start)
{
    // Null codes make an empty run whatever the count says.
    const std::uint16_t n = codes ? count : std::uint16_t{0};
    std::uint16_t characters = n;
    std::int32_t codeSize = 1;
    std::unique_ptr<Bytes> bytes;
    std::unique_ptr<Words> words;
    std::unique_ptr<Advances> widths;

    switch (codeKind(encoding)) {
    case GCodeTable::wideCodes: {
        const auto* wide = static_cast<const std::uint16_t*>(codes);
        // One code above 0xFF keeps the whole run at 16 bits: 0x41, 0xFF is stored as two bytes,
        // while 0x41, 0x100 stays as the caller's borrowed words.
        if (std::all_of(wide, wide + n, [](std::uint16_t c) { return c <= 0xFF; })) {
            // Written straight into the holder's own zeros: every run of
            // text takes this way.
            bytes.reset(Bytes::zeros(n));
            if (bytes && n > 0)
                std::transform(wide, wide + n, bytes->data(),
                               [](std::uint16_t c) { return static_cast<std::uint8_t>(c); });
        } else {
            codeSize = 2;
            words.reset(Words::borrow(borrowable(wide), n));
        }
        break;
    }
    case GCodeTable::multiByteCodes: {
        const auto* in = static_cast<const std::uint8_t*>(codes);
        // A lead byte in the last position is a character of its own.
        auto pairAt = [&](std::uint16_t i) { return i + 1 < n && isLeadByte(encoding, in[i]); };
        // First pass: count characters, not bytes, because the holders below are sized by the
        // result. A lead byte, its trail byte and a single byte make n 3 but characters 2.
        characters = 0;
        bool anyPair = false;
        for (std::uint16_t i = 0; i < n; ++characters) {
            anyPair = anyPair || pairAt(i);
            i = static_cast<std::uint16_t>(i + (pairAt(i) ? 2 : 1));
        }
        // Without a pair, every byte is a character, characters equals n, and the caller's bytes
        // can be borrowed as they are.
        if (!anyPair) {
            bytes.reset(Bytes::borrow(borrowable(in), n));
            break;
        }
        codeSize = 2;
        words.reset(Words::zeros(characters));
        if (advances)
            widths.reset(Advances::zeros(characters));
        // Second pass: it advances by the same pairAt steps as the first, so c stays below
        // characters. Bytes 0x81, 0x40 forming a pair become the code 0x8140, and their advances 6
        // and 5 become one advance of 11.
        for (std::uint16_t i = 0, c = 0; i < n; ++c) {
            const bool pair = pairAt(i);
            if (words)
                words->set(c, pair ? static_cast<std::uint16_t>(in[i] * 256 + in[i + 1]) : in[i]);
            if (widths)
                widths->set(c, static_cast<std::int16_t>(pair ? advances[i] + advances[i + 1] : advances[i]));
            i = static_cast<std::uint16_t>(i + (pair ? 2 : 1));
        }
        break;
    }
    default:
        bytes.reset(Bytes::borrow(borrowable(static_cast<const std::uint8_t*>(codes)), n));
        break;
    }

    // When no pairs were joined there is one advance per character, so the caller's array can be
    // borrowed.
    if (advances && !widths)
        widths.reset(Advances::borrow(borrowable(advances), characters));

    text_ = codeSize == 2 ? new (std::nothrow) GTextString(words.get(), characters, encoding)
                          : new (std::nothrow) GTextString(bytes.get(), characters, encoding);
    // The text takes over its holder only once it exists; if the allocation failed, the unique_ptr
    // still frees the holder.
    if (text_) {
        (void)words.release();
        (void)bytes.release();
    }

    // The font measures the finished text, so this must follow the creation of text_. Without a
    // font or text the widths stay zero.
    if (!advances) {
        widths.reset(Advances::zeros(characters));
        if (widths && font_ && text_)
            (void)font_->widthsForText(*text_, *widths);
    }

    if (widths) {
        std::uint16_t total = 0;
        const bool justify = justification && justification->hasExtraSpace();
        // The widths may be the caller's borrowed advances; the steps must go into a private copy.
        if (justify)
            (void)widths->makePrivate();
        const std::uint16_t breakChar = font_ ? font_->breakChar() : std::uint16_t{0};
        if (justify) {
            // Each character draws one step, in run order, from either the break or the character
            // sequence. An advance of 10 with a step of 3 becomes 13. Without a text no character
            // counts as a break.
            for (std::uint32_t i = 0; i < widths->count(); ++i) {
                const bool isBreak = text_ && text_->codeAt(i) == breakChar;
                const std::int16_t step =
                    isBreak ? justification->nextBreakStep() : justification->nextCharStep();
                widths->set(i, static_cast<std::int16_t>(widths->at(i) + step));
            }
        }
        const std::int16_t* w = widths->data();
        // The sum wraps at 16 bits, which lets negative advances subtract: 10 and -2 add as 10 +
        // 65534 and leave 8.
        for (std::uint32_t i = 0, count = widths->count(); i < count; ++i)
            total = static_cast<std::uint16_t>(total + static_cast<std::uint16_t>(w[i]));
        advance_ = total;
    }

    GAngle angle;
    if (font_)
        font_->escapementAngle(angle);
    // The total was read from the widths above, before the escapements take them over; as with the
    // text, ownership passes only if the allocation succeeded.
    escapements_ = new (std::nothrow) GTextEscapements(angle, widths.get());
    if (escapements_)
        (void)widths.release();
}

GTextStringGraphic::GTextStringGraphic(GFont* font, std::uint16_t* codes, std::int32_t ownsCodes,
                                       std::int32_t encoding, const GPoint* positions, std::uint16_t count,
                                       GObject* state)
    : GGraphic(state, 0), font_(font)
{
    // Null positions reduce the run to no characters, but codes the run was told to own are still
    // deleted.
    buildFromPositions(codes, ownsCodes, encoding, positions, positions ? count : std::uint16_t{0});
}

GTextStringGraphic::GTextStringGraphic(GFont* font, std::uint16_t* codes, std::int32_t ownsCodes,
                                       std::int32_t encoding, const GArrayBuffer<GPoint>& positions,
                                       std::uint16_t count, GObject* state)
    : GGraphic(state, 0), font_(font)
{
    // The smaller count wins, so 5 codes with 3 positions give a run of 3. It never exceeds the
    // 16-bit count, so the cast loses nothing.
    const auto n = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, positions.count()));
    buildFromPositions(codes, ownsCodes, encoding, positions.data(), n);
}

void GTextStringGraphic::buildFromPositions(std::uint16_t* codes, std::int32_t ownsCodes,
                                            std::int32_t encoding, const GPoint* positions,
                                            std::uint16_t count)
{
    if (count > 0)
        position_ = positions[0];
    std::unique_ptr<Words> words;
    // Only the value 1 transfers ownership; the array is then freed with delete[], so it must come
    // from new[], and the copy has to be made first.
    if (ownsCodes == 1) {
        // The run takes the caller's array over; the holder keeps a copy.
        words.reset(Words::copyOf(codes, codes ? count : 0u));
        delete[] codes;
    } else {
        // Borrowed codes must stay alive until ownData makes them private.
        words.reset(Words::borrow(codes, codes ? count : 0u));
    }
    text_ = new (std::nothrow) GTextString(words.get(), count, encoding);
    if (text_)
        (void)words.release();
    Advances* x = stepsAlong(positions, count, &GPoint::x);
    Advances* y = stepsAlong(positions, count, &GPoint::y);
    // The escapements own both step arrays once created; if that fails they are deleted here.
    // Either may be null when the run does not move along that axis. advance_ is left at 0.
    escapements_ = new (std::nothrow) GTextEscapements(x, y, count);
    if (!escapements_) {
        delete x;
        delete y;
    }
}

// preparedWith_ is not copied and stays null, so the copy asks its own font for glyphs when saved.
GTextStringGraphic::GTextStringGraphic(const GTextStringGraphic& other)
    : GGraphic(other), font_(copyOf(other.font_)), text_(copyOf(other.text_)),
      escapements_(copyOf(other.escapements_)), advance_(other.advance_), position_(other.position_)
{
}

GTextStringGraphic& GTextStringGraphic::operator=(const GTextStringGraphic& other)
{
    if (this == &other)
        return *this;
    GGraphic::operator=(other);
    // After the swaps the temporary holds the former font, text and escapements, and its
    // destructor deletes them.
    GTextStringGraphic copy(other);
    std::swap(font_, copy.font_);
    std::swap(text_, copy.text_);
    std::swap(escapements_, copy.escapements_);
    // The remembered implementation belonged to the font just given up.
    preparedWith_ = nullptr;
    advance_ = other.advance_;
    position_ = other.position_;
    return *this;
}

GTextStringGraphic::~GTextStringGraphic()
{
    dropFields();
}

// Serves both the destructor and a restore. The pointers are cleared so that a restore ending
// early leaves nothing dangling, and clearing preparedWith_ makes the next save prepare glyphs
// again.
void GTextStringGraphic::dropFields() noexcept
{
    delete text_;
    delete escapements_;
    delete font_;
    text_ = nullptr;
    escapements_ = nullptr;
    font_ = nullptr;
    preparedWith_ = nullptr;
}

GFont* GTextStringGraphic::setFont(GFont* font)
{
    // Passing the font already held must not delete it. A different font has prepared nothing for
    // this text yet, so the record of preparation is dropped.
    if (font != font_) {
        delete font_;
        font_ = font;
        preparedWith_ = nullptr;
    }
    return font_;
}

std::int32_t GTextStringGraphic::hasUserDefinedCharacters() const
{
    // The user-defined areas all lie above 0xFF, so a run of 8-bit codes cannot reach them.
    if (!text_ || text_->codeSize() != 2)
        return 0;
    for (std::uint32_t i = 0; i < text_->length(); ++i)
        if (isUserDefined(text_->encoding(), text_->codeAt(i)))
            return 1;
    return 0;
}

std::int32_t GTextStringGraphic::containsAnyCode(const std::uint16_t* list) const
{
    if (!list || list[0] == 0 || !text_)
        return 0;
    // The list {2, 0x20, 0x41} has two codes: first points at 0x20 and last just past 0x41.
    const std::uint16_t* first = list + 1;
    const std::uint16_t* last = first + list[0];
    for (std::uint32_t i = 0; i < text_->length(); ++i) {
        const std::uint16_t code = text_->codeAt(i);
        // The search stops at the first entry above the code, so a list not in ascending order
        // could miss a match.
        for (const std::uint16_t* p = first; p != last && *p <= code; ++p)
            if (*p == code)
                return 1;
    }
    return 0;
}

std::int32_t GTextStringGraphic::codeKind(std::int32_t encoding) noexcept
{
    return GCodeTable::codeKind(encoding);
}

std::int32_t GTextStringGraphic::isLeadByte(std::int32_t encoding, std::uint8_t byte) noexcept
{
    return GCodeTable::isLeadByte(encoding, byte);
}

bool GTextStringGraphic::prepareGlyphs() const
{
    if (!font_ || !text_)
        return false;
    // Any download kind other than bitmaps asks for TrueType data.
    const std::uint16_t kinds =
        font_->downloadKinds() == GFontImp::bitmapGlyphs ? GFontImp::bitmapGlyphs : GFontImp::trueTypeData;
    // A run whose glyphs cannot be prepared is still drawn and stored.
    return font_->prepareGlyphs(*text_, kinds) != 0;
}

void GTextStringGraphic::ownData()
{
    GGraphic::ownData();
    // A true result also means font_ is set, which is why its implementation can be read further
    // down without another test.
    const bool prepared = prepareGlyphs();
    if (text_)
        text_->makeCodesPrivate();
    // Borrowed codes could change under a preparation; private ones do not.
    preparedWith_ = prepared ? font_->implementation() : nullptr;
    // The escapements may still hold the caller's advances: setting an
    // element to its own value makes the array private first.
    if (escapements_ && escapements_->xArray())
        escapements_->setXAt(0, escapements_->xAt(0));
    if (escapements_ && escapements_->yArray())
        escapements_->setYAt(0, escapements_->yAt(0));
}

std::uint32_t GTextStringGraphic::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // The 4 bytes are the version word and the 6 bytes are advance, x and y at two each; keep this
    // in step with saveParts.
    return GGraphic::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(font_) +
           RWCollectable::recordStoreSize(text_) + RWCollectable::recordStoreSize(escapements_) + 6;
}

template <typename Out> void GTextStringGraphic::saveParts(Out& out) const
{
    // Every record of a spooled page is saved: glyphs prepared when the run
    // took its codes stay prepared while its font keeps that implementation.
    if (!preparedWith_ || !font_ || font_->implementation() != preparedWith_)
        (void)prepareGlyphs();
    // Glyph preparation comes before any output because the font record written below is meant to
    // carry the glyphs. restoreParts reads the parts in this same order.
    GGraphic::saveGuts(out);
    gstored::put(out, version());
    out << static_cast<const RWCollectable*>(font_);
    out << static_cast<const RWCollectable*>(text_);
    out << static_cast<const RWCollectable*>(escapements_);
    gstored::put(out, advance_);
    gstored::put(out, position_.x());
    gstored::put(out, position_.y());
}

template <typename In> void GTextStringGraphic::restoreParts(In& in)
{
    GGraphic::restoreGuts(in);
    // A refused version returns before dropFields, so the font, text and escapements held so far
    // survive.
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    dropFields();
    font_ = GClassRegistration::restoreAs<GFont>(in);
    text_ = GClassRegistration::restoreAs<GTextString>(in);
    escapements_ = GClassRegistration::restoreAs<GTextEscapements>(in);
    // The coordinates go through locals so that the start point changes only when advance, x and y
    // were all read.
    std::int16_t x = 0, y = 0;
    if (gstored::get(in, advance_) && gstored::get(in, x) && gstored::get(in, y))
        position_ = GPoint(x, y);
}

GSTORED_FORM_DEFINE(GTextStringGraphic)

namespace {

// Two absent objects count as equal, one absent object does not.
template <typename T> bool sameOrEqual(const T* a, const T* b)
{
    if (a == b)
        return true;
    return a && b && a->equalTo(b);
}

} // namespace

int GTextStringGraphic::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // The cast yields null for a null or unrelated object, and this is tested before other is
    // used. It would accept a derived class, so isA is compared as well.
    const auto* o = dynamic_cast<const GTextStringGraphic*>(other);
    if (!o || other->isA() != isA() || !GGraphic::equalTo(other))
        return 0;
    if (advance_ != o->advance_ || position_ != o->position_)
        return 0;
    return sameOrEqual(font_, o->font_) && sameOrEqual(text_, o->text_) &&
                   sameOrEqual(escapements_, o->escapements_)
               ? 1
               : 0;
}

std::int16_t GTextStringGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitTextStringGraphic(this) : std::int16_t{0};
}

void GTextStringGraphic::clearEmbeddedSerials()
{
    GGraphic::clearEmbeddedSerials();
    // Absent objects are skipped.
    for (GObject* o :
         {static_cast<GObject*>(font_), static_cast<GObject*>(text_), static_cast<GObject*>(escapements_)})
        if (o)
            o->clearSerials();
}
