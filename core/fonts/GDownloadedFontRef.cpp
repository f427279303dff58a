/*
 * Passes each operation on to the one record that all its handles share, so a change made through
 * one handle is seen through the others. The handles also decide the record's lifetime:
 * construction raises a count kept inside the record, and destruction lowers it and deletes the
 * record at 0.
 */
#include "GDownloadedFontRef.h"

GDownloadedFontRef::GDownloadedFontRef(GDownloadedFont* font) noexcept : font_(font)
{
    // The record is dereferenced unchecked, so null is not allowed. A new record starts at 0, so
    // its first handle brings it to 1.
    ++font_->references_;
}

GDownloadedFontRef::~GDownloadedFontRef()
{
    // With two handles the first to go leaves 1 and the record lives on; the second reaches 0 and
    // deletes it. A raw pointer from font() must not be used after that.
    if (--font_->references_ == 0)
        delete font_;
}

std::int32_t GDownloadedFontRef::kind() const
{
    return font_->kind();
}

std::uint32_t GDownloadedFontRef::memory() const
{
    return font_->memory();
}

GDeviceFontDescription* GDownloadedFontRef::description() const
{
    return font_->description();
}

std::int16_t GDownloadedFontRef::fontId() const
{
    return font_->fontId();
}

std::int16_t GDownloadedFontRef::glyphCount() const
{
    return font_->glyphCount();
}

std::uint32_t GDownloadedFontRef::sequence() const
{
    return font_->sequence();
}

std::int32_t GDownloadedFontRef::encoding() const
{
    return font_->encoding();
}

std::int32_t GDownloadedFontRef::hasCode(std::uint32_t code) const
{
    return font_->hasCode(code);
}

std::int32_t GDownloadedFontRef::forEachCode(GSparseBitSet::VisitFn fn, void* userData) const
{
    return font_->forEachCode(fn, userData);
}

std::int32_t GDownloadedFontRef::isValid() const
{
    return font_->isValid();
}

void GDownloadedFontRef::invalidate()
{
    font_->invalidate();
}

void GDownloadedFontRef::setKind(std::int32_t kind)
{
    font_->setKind(kind);
}

void GDownloadedFontRef::addMemory(std::uint32_t bytes)
{
    font_->addMemory(bytes);
}

void GDownloadedFontRef::setDescription(GDeviceFontDescription* description)
{
    font_->setDescription(description);
}

void GDownloadedFontRef::unload()
{
    // Acts on the shared record: the other handles then report no memory, glyphs or codes either.
    font_->unload();
}

void GDownloadedFontRef::setFontId(std::int16_t id)
{
    font_->setFontId(id);
}

void GDownloadedFontRef::addGlyphs(std::int16_t n)
{
    font_->addGlyphs(n);
}

void GDownloadedFontRef::setSequence(std::uint32_t sequence)
{
    font_->setSequence(sequence);
}

void GDownloadedFontRef::setEncoding(std::int32_t encoding)
{
    font_->setEncoding(encoding);
}

void GDownloadedFontRef::markCode(std::uint32_t code)
{
    font_->markCode(code);
}

void GDownloadedFontRef::unmarkCode(std::uint32_t code)
{
    font_->unmarkCode(code);
}
