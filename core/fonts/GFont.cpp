/*
 * Manages a font handle's share of an implementation, forwards the font operations to it, and
 * saves and restores the link between the two. Constructors and setImplementation take a share,
 * and releaseImplementation gives it back, so each handle that has an implementation holds exactly
 * one share. Saving writes only the keys needed to find the implementation again and registers the
 * implementation with the session's font database. Restoring reads those keys, drops the old share
 * and looks the implementation up through the session. Without an implementation, forwarded calls
 * answer with zero or empty values and setters do nothing.
 */
#include "GFont.h"

#include "GDriverServerHook.h"
#include "GFontDatabase.h"
#include "GRenderSession.h"
#include "GStoredFields.h"

namespace {
// Static fallbacks, so that info, request and faceName can return a reference that stays valid
// even when the handle has no implementation.
const GFontInfo noInfo{};
const GFontRequest noRequest{};

// Glyph preparation as both kinds share it: nothing without an
// implementation, done at once for a font that asks for none, and only
// after its download is prepared.
template <typename Prepare> std::int32_t prepareThrough(GFontImp* imp, Prepare prepare)
{
    if (!imp)
        return 0;
    // Tested before prepareDownload, so a font that wants no glyph preparation counts as prepared
    // without a download being set up here.
    if (imp->requestFlags() & GFontRequest::noGlyphPreparation)
        return 1;
    if (imp->prepareDownload() != 1)
        return 0;
    return prepare(*imp);
}
} // namespace

GFont::GFont(GFontImp* implementation, GRenderSession* session) noexcept
    : implementation_(implementation), session_(session)
{
    if (implementation_)
        implementation_->addShare();
}

// The values read by a restore are not copied: they start at 0 in the new handle, and assignment
// likewise leaves the target's own values as they were.
GFont::GFont(const GFont& other) noexcept
    : GObject(other), implementation_(other.implementation_), session_(other.session_)
{
    if (implementation_)
        implementation_->addShare();
}

GFont& GFont::operator=(const GFont& other) noexcept
{
    if (this != &other) {
        GObject::operator=(other);
        setImplementation(other.implementation_);
        session_ = other.session_;
    }
    return *this;
}

GFont::~GFont()
{
    releaseImplementation();
}

void GFont::releaseImplementation() noexcept
{
    GFontImp* imp = implementation_;
    // Cleared before the share is given back, so this handle no longer points at the
    // implementation while it is being deleted.
    implementation_ = nullptr;
    if (!imp)
        return;
    // With two handles the first release leaves 1 and only zeroes the platform font handle; the
    // second leaves 0 and deletes the implementation.
    if (imp->releaseShare() <= 0)
        delete imp;
    else
        imp->setFontHandle(0);
}

void GFont::setImplementation(GFontImp* implementation) noexcept
{
    // More than a shortcut: taking and releasing a share of the same implementation would leave
    // its count unchanged but set its platform font handle to 0.
    if (implementation == implementation_)
        return;
    // Take the new share first: the old one may be the last hold on an
    // object that owns the new one.
    if (implementation)
        implementation->addShare();
    releaseImplementation();
    implementation_ = implementation;
}

RWCollectable* GFont::newSpecies() const
{
    return new GFont;
}

RWCollectable* GFont::copy() const
{
    return new GFont(*this);
}

RWClassID GFont::isA() const
{
    return GClassId::GFont;
}

int GFont::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GFont, id);
}

// ---- Stored form ----------------------------------------------------------------

std::uint32_t GFont::binaryStoreSize() const
{
    // Four 32-bit words follow the GObject part: version, session handle, unique id and glyph
    // count, 4 * 4 = 16 bytes.
    return GObject::binaryStoreSize() + 16;
}

template <typename Out> void GFont::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    std::uint32_t handle = 0;
    std::uint32_t uniqueId = 0;
    std::uint32_t glyphCount = 0;
    // Both are needed, since the handle names the session whose database is searched on restore.
    // If either is missing, all three values stay 0.
    if (session_ && implementation_) {
        handle = session_->jobHandle();
        implementation_->markForSaving(handle);
        uniqueId = implementation_->uniqueId();
        glyphCount = static_cast<std::uint32_t>(implementation_->glyphCount());
    }
    // The order of these four words must match the reads in restoreParts, and their number the 16
    // in binaryStoreSize.
    gstored::put(out, version());
    gstored::put(out, handle);
    gstored::put(out, uniqueId);
    gstored::put(out, glyphCount);
    // The implementation itself goes to the session's font-state file.
    if (session_ && implementation_)
        if (GFontDatabase* database = session_->fontDatabase())
            database->registerImplementation(implementation_);
}

template <typename In> void GFont::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Read into locals first, so a stream that ends early leaves the present implementation,
    // session and restored values untouched.
    std::uint32_t handle = 0;
    std::uint32_t uniqueId = 0;
    std::uint32_t glyphCount = 0;
    if (!gstored::get(in, handle) || !gstored::get(in, uniqueId) || !gstored::get(in, glyphCount))
        return;
    // Must come before bindRestored, which overwrites implementation_ without releasing what it
    // held.
    releaseImplementation();
    session_ = nullptr;
    restoredSession_ = handle;
    restoredUniqueId_ = uniqueId;
    restoredGlyphCount_ = glyphCount;
    bindRestored();
}

void GFont::bindRestored()
{
    // Handles are never 0, so a handle saved without session binds nothing.
    if (restoredSession_ == 0)
        return;
    session_ = GDriverServerHook::renderSession(restoredSession_);
    // Without a session or database the implementation stays null, but the restored values remain
    // for a later binding through setImplementation. The result of the lookup is assigned directly
    // because setImplementation would take a second share.
    GFontDatabase* database = session_ ? session_->fontDatabase() : nullptr;
    // The database adds the share this handle holds.
    if (database)
        implementation_ = database->findImplementation(restoredUniqueId_, restoredGlyphCount_);
}

GSTORED_FORM_DEFINE(GFont)

int GFont::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GFont*>(other);
    if (!o)
        return 0;
    // Two handles that both lack an implementation are equal here as well, so the next test only
    // catches the case where exactly one is missing. Sessions and restored values are not
    // compared.
    if (implementation_ == o->implementation_)
        return 1;
    if (!implementation_ || !o->implementation_)
        return 0;
    return implementation_->equalTo(o->implementation_);
}

GRenderSession* GFont::setSession(GRenderSession* session) noexcept
{
    GRenderSession* previous = session_;
    session_ = session;
    return previous;
}

// ---- Forwarded operations -------------------------------------------------------

#define GFONT_FORWARD(Type, name)                                                                            \
    Type GFont::name() const                                                                                 \
    {                                                                                                        \
        return implementation_ ? implementation_->name() : Type{};                                           \
    }

// Type{} makes each missing answer a zero of the right type, so a caller cannot tell it from a
// real 0 without checking implementation().
GFONT_FORWARD(std::uint16_t, downloadKinds)
GFONT_FORWARD(std::int32_t, isComplete)
GFONT_FORWARD(std::uint32_t, fontHandle)
GFONT_FORWARD(std::int16_t, xResolution)
GFONT_FORWARD(std::int16_t, yResolution)
GFONT_FORWARD(std::int16_t, ascent)
GFONT_FORWARD(std::int16_t, internalLeading)
GFONT_FORWARD(std::int16_t, externalLeading)
GFONT_FORWARD(std::int32_t, isItalic)
GFONT_FORWARD(std::int32_t, isUnderline)
GFONT_FORWARD(std::int32_t, isStrikeOut)
GFONT_FORWARD(std::uint16_t, weight)
GFONT_FORWARD(std::int32_t, characterSet)
GFONT_FORWARD(float, xScale)
GFONT_FORWARD(float, yScale)
GFONT_FORWARD(std::int16_t, height)
GFONT_FORWARD(std::int32_t, extraValue1)
GFONT_FORWARD(std::int32_t, extraValue2)
GFONT_FORWARD(std::int16_t, averageCharWidth)
GFONT_FORWARD(std::int16_t, maxCharWidth)
GFONT_FORWARD(std::uint16_t, firstChar)
GFONT_FORWARD(std::uint16_t, lastChar)
GFONT_FORWARD(std::uint16_t, defaultChar)
GFONT_FORWARD(std::uint16_t, breakChar)
GFONT_FORWARD(std::int32_t, isVertical)
GFONT_FORWARD(std::int32_t, requestedItalic)
GFONT_FORWARD(std::int32_t, requestedUnderline)
GFONT_FORWARD(std::int32_t, requestedStrikeOut)
GFONT_FORWARD(std::uint16_t, requestedWeight)
GFONT_FORWARD(std::uint32_t, requestFlags)
GFONT_FORWARD(std::uint16_t, fontNumber)
GFONT_FORWARD(std::uint32_t, userValue)

#undef GFONT_FORWARD

const GFontInfo& GFont::info() const
{
    // The reference belongs to the shared implementation and dangles once the last handle lets go
    // of it, so copy the info if it must outlive the font.
    return implementation_ ? implementation_->info() : noInfo;
}

const GFontRequest& GFont::request() const
{
    return implementation_ ? implementation_->request() : noRequest;
}

const RWCString& GFont::faceName() const
{
    return implementation_ ? implementation_->faceName() : noInfo.faceName;
}

GAngle& GFont::escapementAngle(GAngle& out) const
{
    // The fallback resets `out` to a default angle, so an old value in the caller's variable is
    // not mistaken for an answer.
    return implementation_ ? implementation_->escapementAngle(out) : (out = GAngle());
}

GAngle& GFont::thirdAngle(GAngle& out) const
{
    return implementation_ ? implementation_->thirdAngle(out) : (out = GAngle());
}

GAngle& GFont::orientationAngle(GAngle& out) const
{
    return implementation_ ? implementation_->orientationAngle(out) : (out = GAngle());
}

std::int32_t GFont::widthsForText(const GTextString& text, Widths& widths)
{
    // Without an implementation `widths` is left as the caller passed it, so the 0 must be checked
    // before using it.
    return implementation_ ? implementation_->widthsForText(text, widths) : 0;
}

std::int32_t GFont::widthsForRange(std::uint16_t first, std::uint16_t last, Widths& widths)
{
    return implementation_ ? implementation_->widthsForRange(first, last, widths) : 0;
}

std::int32_t GFont::queryAtCellHeight1(std::int32_t a, std::int32_t b)
{
    return implementation_ ? implementation_->queryAtCellHeight1(a, b) : 0;
}

std::int32_t GFont::queryAtCellHeight2(std::int32_t a, std::int32_t b)
{
    return implementation_ ? implementation_->queryAtCellHeight2(a, b) : 0;
}

void GFont::setFontNumber(std::uint16_t number)
{
    // The number is kept in the implementation, so it changes for every handle that shares it.
    if (implementation_)
        implementation_->setFontNumber(number);
}

void GFont::setUserValue(std::uint32_t value)
{
    if (implementation_)
        implementation_->setUserValue(value);
}

// ---- Not virtual ----------------------------------------------------------------

void GFont::setFontHandle(std::uint32_t handle) noexcept
{
    if (implementation_)
        implementation_->setFontHandle(handle);
}

GDownloadedFontRef* GFont::downloadedFont() const noexcept
{
    return implementation_ ? implementation_->downloadedFont() : nullptr;
}

GDownloadedFontRef* GFont::setDownloadedFont(GDownloadedFontRef* reference)
{
    // Without an implementation nothing takes `reference`; it stays with the caller, and the null
    // result does not tell this case apart.
    return implementation_ ? implementation_->setDownloadedFont(reference) : nullptr;
}

GDownloadedFontRef* GFont::takeDownloadedFont() noexcept
{
    return implementation_ ? implementation_->takeDownloadedFont() : nullptr;
}

std::int32_t GFont::markUsedCodes(const GTextString& text)
{
    return implementation_ ? implementation_->markUsedCodes(text) : 0;
}

std::int32_t GFont::prepareUsedGlyphs()
{
    // Calls straight through: unlike prepareGlyphs, it neither tests noGlyphPreparation nor calls
    // prepareDownload first.
    return implementation_ ? implementation_->prepareUsedGlyphs() : 0;
}

std::int16_t GFont::downloadTag() const noexcept
{
    return implementation_ ? implementation_->downloadTag() : std::int16_t{0};
}

void GFont::setDownloadTag(std::int16_t tag) noexcept
{
    if (implementation_)
        implementation_->setDownloadTag(tag);
}

std::int32_t GFont::prepareGlyphs(const GTextString& text, std::uint16_t kinds)
{
    // Capturing by reference is fine because prepareThrough runs the lambda before it returns and
    // does not keep it.
    return prepareThrough(implementation_, [&](GFontImp& imp) { return imp.prepareText(text, kinds); });
}

std::int32_t GFont::prepareGlyphs(std::uint16_t kinds, std::int32_t characterSet)
{
    // Goes through the same checks as the text form, so a request without glyph preparation gives
    // 1 whatever the kinds and character set are.
    return prepareThrough(implementation_,
                          [&](GFontImp& imp) { return imp.prepareRange(kinds, characterSet); });
}
