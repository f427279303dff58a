/*
 * Tracks what one font occupies in the printer: its memory, glyph count and the set of codes
 * marked as present. Memory added here is also reserved with the back-end, and unload gives the
 * whole sum back. After invalidate the record still answers queries and can be unloaded, but it no
 * longer reaches the back-end.
 */
#include "GDownloadedFont.h"

#include "GPrinterLanguage.h"

GDownloadedFont::GDownloadedFont(GPrinterLanguage* backEnd) noexcept : backEnd_(backEnd) {}

GDownloadedFont::~GDownloadedFont() = default;

void GDownloadedFont::invalidate()
{
    valid_ = 0;
    // The list that invalidates its records goes with its back-end; a record
    // that outlives both must not call into it.
    backEnd_ = nullptr;
}

void GDownloadedFont::setKind(std::int32_t kind)
{
    kind_ = kind;
}

void GDownloadedFont::addMemory(std::uint32_t bytes)
{
    // The running sum is what unload releases: adding 1000 and then 24 bytes releases 1024 in one
    // call.
    memory_ += bytes;
    if (backEnd_)
        backEnd_->reservePrinterMemory(bytes);
}

void GDownloadedFont::setDescription(GDeviceFontDescription* description)
{
    description_ = description;
}

void GDownloadedFont::unload()
{
    // Zero memory means there is nothing to unload, which makes a second call harmless; glyph
    // count and codes are then left as they are.
    if (memory_ == 0)
        return;
    if (backEnd_) {
        // A resident font is not removed from the printer, but memory booked for it is still
        // released.
        if (kind_ != residentFont)
            backEnd_->removeFont(name_);
        backEnd_->releasePrinterMemory(memory_);
    }
    memory_ = 0;
    glyphCount_ = 0;
    codes_.clear();
}

void GDownloadedFont::setFontId(std::int16_t id)
{
    fontId_ = id;
}

void GDownloadedFont::addGlyphs(std::int16_t n)
{
    glyphCount_ = static_cast<std::int16_t>(glyphCount_ + n);
}

void GDownloadedFont::setSequence(std::uint32_t sequence)
{
    sequence_ = sequence;
}

void GDownloadedFont::setEncoding(std::int32_t encoding)
{
    encoding_ = encoding;
}

void GDownloadedFont::markCode(std::uint32_t code)
{
    // Marking a code does not change glyphCount_; addGlyphs keeps that count separately.
    codes_.setBit(code);
}

void GDownloadedFont::unmarkCode(std::uint32_t code)
{
    codes_.clearBit(code);
}

std::int32_t GDownloadedFont::kind() const
{
    return kind_;
}

std::uint32_t GDownloadedFont::memory() const
{
    return memory_;
}

std::int32_t GDownloadedFont::isValid() const
{
    return valid_;
}

GDeviceFontDescription* GDownloadedFont::description() const
{
    return description_;
}

std::uint32_t GDownloadedFont::sequence() const
{
    return sequence_;
}

std::int16_t GDownloadedFont::fontId() const
{
    return fontId_;
}

std::int16_t GDownloadedFont::glyphCount() const
{
    return glyphCount_;
}

std::int32_t GDownloadedFont::encoding() const
{
    return encoding_;
}

std::int32_t GDownloadedFont::hasCode(std::uint32_t code) const
{
    return codes_.testBit(code);
}

std::int32_t GDownloadedFont::forEachCode(GSparseBitSet::VisitFn fn, void* userData) const
{
    return fn ? codes_.forEachSet(fn, userData) : 0;
}
