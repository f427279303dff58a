/*
 * Passes TrueType queries from a font handle to the implementation behind it and streams the
 * handle's stored form. Each query narrows the base's implementation pointer to GTTFontImp and
 * answers 0 when that fails; those that return a buffer clear their output first. The class adds
 * no state of its own, so copying is left to the base. Saving and restoring both take the base
 * part first and then one version word, and the two must keep the same order.
 */
#include "GTTFont.h"

#include "GDataBuffer.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GTTFont)

GTTFont::GTTFont() noexcept = default;

// The new implementation goes straight to GBitmapFont; no pointer to it is kept in this class and
// nothing here deletes it.
GTTFont::GTTFont(std::uint32_t fontHandle, const GFontInfo& info, const GFontRequest& request,
                 GRenderSession* session)
    : GBitmapFont(new GTTFontImp(fontHandle, info, request), session)
{
}

GTTFont::GTTFont(GTTFontImp* implementation, GRenderSession* session) noexcept
    : GBitmapFont(implementation, session)
{
}

GTTFont::GTTFont(const GTTFont& other) noexcept = default;

GTTFont::~GTTFont() = default;

GTTFontImp* GTTFont::trueTypeImplementation() const noexcept
{
    // The cast is checked at run time, so the result is null both without an implementation and
    // with one of another kind. Callers have to test it before use.
    return dynamic_cast<GTTFontImp*>(implementation());
}

std::uint32_t GTTFont::readTable(std::uint32_t index, std::int32_t useCache, GDataBuffer*& buffer) const
{
    // Cleared before the lookup, so a 0 returned without any call never leaves the caller with a
    // stale pointer.
    buffer = nullptr;
    GTTFontImp* imp = trueTypeImplementation();
    return imp ? imp->readTable(index, useCache, buffer) : 0;
}

std::uint32_t GTTFont::readTablePart(std::uint32_t index, std::uint32_t offset, std::int32_t useCache,
                                     std::uint8_t* destination, std::uint32_t length) const
{
    GTTFontImp* imp = trueTypeImplementation();
    return imp ? imp->readTablePart(index, offset, useCache, destination, length) : 0;
}

std::uint32_t GTTFont::glyphData(std::int32_t useCache, std::uint16_t glyph, GDataBuffer*& buffer) const
{
    buffer = nullptr;
    GTTFontImp* imp = trueTypeImplementation();
    return imp ? imp->glyphData(useCache, glyph, buffer) : 0;
}

std::int32_t GTTFont::glyphImage(std::int32_t useCache, std::uint16_t glyph, std::uint16_t value,
                                 GDataBuffer*& image, std::int32_t value5, std::int32_t value6,
                                 const GFontInfo& info) const
{
    image = nullptr;
    GTTFontImp* imp = trueTypeImplementation();
    return imp ? imp->glyphImage(useCache, glyph, value, image, value5, value6, info) : 0;
}

std::int32_t GTTFont::platformGlyphQuery(std::uint16_t code, std::uint16_t value, std::uint32_t value32,
                                         const GFontInfo& info) const
{
    GTTFontImp* imp = trueTypeImplementation();
    return imp ? imp->platformGlyphQuery(code, value, value32, info) : 0;
}

std::uint32_t GTTFont::glyphOffset(std::uint16_t glyph) const
{
    GTTFontImp* imp = trueTypeImplementation();
    return imp ? imp->glyphOffset(glyph) : 0;
}

// Without an implementation the four outputs keep whatever the caller put there, so the result has
// to be checked first.
std::int32_t GTTFont::boundingBox(std::int16_t& xMin, std::int16_t& yMin, std::int16_t& xMax,
                                  std::int16_t& yMax) const
{
    GTTFontImp* imp = trueTypeImplementation();
    return imp ? imp->boundingBox(xMin, yMin, xMax, yMax) : 0;
}

std::uint16_t GTTFont::glyphIndex(std::uint16_t code, std::int32_t encoding) const
{
    GTTFontImp* imp = trueTypeImplementation();
    // 0 is also the missing glyph in TrueType, so callers cannot tell a handle without an
    // implementation from an unmapped code.
    return imp ? imp->glyphIndex(code, encoding) : 0;
}

std::int32_t GTTFont::glyphCount(std::uint16_t& count) const
{
    GTTFontImp* imp = trueTypeImplementation();
    return imp ? imp->glyphCount(count) : 0;
}

std::int32_t GTTFont::typoDescender(std::int16_t& descender) const
{
    GTTFontImp* imp = trueTypeImplementation();
    return imp ? imp->typoDescender(descender) : 0;
}

std::int32_t GTTFont::horizontalMetrics(std::uint16_t glyph, std::uint16_t& advance,
                                        std::int16_t& sideBearing) const
{
    GTTFontImp* imp = trueTypeImplementation();
    return imp ? imp->horizontalMetrics(glyph, advance, sideBearing) : 0;
}

std::int32_t GTTFont::verticalMetrics(std::uint16_t glyph, std::uint16_t& advance,
                                      std::int16_t& sideBearing) const
{
    GTTFontImp* imp = trueTypeImplementation();
    return imp ? imp->verticalMetrics(glyph, advance, sideBearing) : 0;
}

std::uint32_t GTTFont::tableSize(std::uint32_t index) const
{
    GTTFontImp* imp = trueTypeImplementation();
    return imp ? imp->tableSize(index) : 0;
}

std::uint32_t GTTFont::binaryStoreSize() const
{
    // The 4 bytes are the version word written by saveParts; a field added there must be counted
    // here too.
    return GBitmapFont::binaryStoreSize() + 4;
}

template <typename Out> void GTTFont::saveParts(Out& out) const
{
    GBitmapFont::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GTTFont::restoreParts(In& in)
{
    GBitmapFont::restoreGuts(in);
    // The stream is tested first so that no version is read after the base part has failed. The
    // verdict can be dropped because nothing follows the version.
    if (gstored::good(in))
        (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

GSTORED_FORM_DEFINE(GTTFont)
