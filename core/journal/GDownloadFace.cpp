/*
 * Carries a font face to the back-end that will download it, and owns that font outright: copies
 * get their own through copyOf, and setFont deletes the one it replaces. Glyph preparation runs on
 * two paths, when the command is kept and just before it is stored, so the font's record is
 * written after preparation. Saving and restoring each share one template between the two stream
 * kinds, and the two templates must keep the same field order.
 */
#include "GDownloadFace.h"

#include "GCodeTable.h"
#include "GFont.h"
#include "GPeripheral.h"
#include "GStoredFields.h"
#include "RWCollectable.h"

#include <cstring>

GOBJECT_DEFINE(GDownloadFace)

namespace {

GFont* copyOf(const GFont* font)
{
    return font ? dynamic_cast<GFont*>(font->copy()) : nullptr;
}

} // namespace

GDownloadFace::GDownloadFace() = default;

GDownloadFace::GDownloadFace(GFont* font, std::int32_t characterSet)
    : font_(font), characterSet_(characterSet)
{
}

GDownloadFace::GDownloadFace(const GDownloadFace& other)
    : GCommand(other), font_(copyOf(other.font_)), characterSet_(other.characterSet_),
      shortValue_(other.shortValue_), longValue_(other.longValue_)
{
    std::memcpy(faceName_, other.faceName_, sizeof faceName_);
}

GDownloadFace& GDownloadFace::operator=(const GDownloadFace& other)
{
    if (this != &other) {
        GCommand::operator=(other);
        setFont(copyOf(other.font_));
        characterSet_ = other.characterSet_;
        shortValue_ = other.shortValue_;
        longValue_ = other.longValue_;
        std::memcpy(faceName_, other.faceName_, sizeof faceName_);
    }
    return *this;
}

GDownloadFace::~GDownloadFace()
{
    delete font_;
}

GFont* GDownloadFace::setFont(GFont* font)
{
    // Handing back the font already held must not delete it, or the command would keep a dangling
    // pointer.
    if (font != font_) {
        delete font_;
        font_ = font;
    }
    return font_;
}

std::int32_t GDownloadFace::faceName(char* buffer) const
{
    if (!buffer)
        return 0;
    // Copies the whole 129-byte array whatever the name's length, so the buffer needs that room
    // even for a short name.
    std::memcpy(buffer, faceName_, sizeof faceName_);
    return 1;
}

std::int32_t GDownloadFace::setFaceName(const char* text)
{
    // Counting stops at 128: a 200-character text keeps its first 128, and the NUL lands at index
    // 128, the array's last byte. Null or empty text gives 0 and leaves just the NUL.
    const std::size_t n = text ? strnlen(text, faceNameLength) : 0;
    if (n)
        std::memmove(faceName_, text, n);
    faceName_[n] = '\0';
    return 1;
}

std::int32_t GDownloadFace::setShortValue(std::int16_t value) noexcept
{
    shortValue_ = value;
    return 1;
}

std::int32_t GDownloadFace::setLongValue(std::int32_t value) noexcept
{
    longValue_ = value;
    return 1;
}

std::int32_t GDownloadFace::codeKind(std::int32_t encoding) noexcept
{
    return GCodeTable::codeKind(encoding);
}

std::int32_t GDownloadFace::isLeadByte(std::int32_t encoding, std::uint8_t byte) noexcept
{
    return GCodeTable::isLeadByte(encoding, byte);
}

// ---- Preparing the face -------------------------------------------------------------

void GDownloadFace::prepareFont() const
{
    if (!font_)
        return;
    // Tests for equality, not for a bit: a font reporting both kinds (1 | 2 = 3) takes the
    // TrueType branch.
    const std::uint16_t kinds =
        font_->downloadKinds() == GFontImp::bitmapGlyphs ? GFontImp::bitmapGlyphs : GFontImp::trueTypeData;
    // A face whose glyphs cannot be prepared is still kept and stored.
    (void)font_->prepareGlyphs(kinds, characterSet_);
}

void GDownloadFace::ownData()
{
    GCommand::ownData();
    prepareFont();
}

// ---- Stored form ----------------------------------------------------------------------

std::uint32_t GDownloadFace::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    return GCommand::binaryStoreSize() + 8 + RWCollectable::recordStoreSize(font_);
}

template <typename Out> void GDownloadFace::saveParts(Out& out) const
{
    gstored::put(out, version());
    out << static_cast<const RWCollectable*>(font_);
    gstored::put(out, characterSet_);
}

void GDownloadFace::saveGuts(RWvostream& s) const
{
    prepareFont();
    GCommand::saveGuts(s);
    saveParts(s);
}

void GDownloadFace::saveGuts(RWFile& f) const
{
    prepareFont();
    GCommand::saveGuts(f);
    saveParts(f);
}

template <typename In> void GDownloadFace::restoreParts(In& in)
{
    GCommand::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    setFont(GClassRegistration::restoreAs<GFont>(in));
    // Read into a local so that a failed read keeps the old character set; the font has already
    // been replaced by then.
    std::int32_t characterSet = 0;
    if (gstored::get(in, characterSet))
        characterSet_ = characterSet;
}

void GDownloadFace::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GDownloadFace::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GDownloadFace::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GDownloadFace*>(other);
    // The cast also lets derived classes through, so the class ids are compared as well.
    if (!o || other->isA() != isA() || o->characterSet_ != characterSet_)
        return 0;
    // Also covers two commands without a font; past this point a single missing font means
    // unequal.
    if (o->font_ == font_)
        return 1;
    return o->font_ && font_ && font_->equalTo(o->font_) ? 1 : 0;
}

std::int16_t GDownloadFace::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitDownloadFace(this) : 0;
}
