/*
 * Decodes DEVMODE fields from raw bytes by offset, giving zero or an empty result for what is out
 * of reach. Field and name reads pass through inPublic, which limits them to the shorter of dmSize
 * and the buffer, then through word, which checks the buffer length again. The view owns nothing,
 * so the buffer must outlive it.
 */
#include "GDevModeView.h"

#include <algorithm>

namespace {

struct FieldPlace {
    std::uint32_t bit;
    std::size_t offset;
    std::size_t size;
};

// Where each dmFields bit's field lies.
constexpr FieldPlace places[] = {
    {0x1, 76, 2},         {0x2, 78, 2},          {0x4, 80, 2},         {0x8, 82, 2},
    {0x10, 84, 2},        {0x100, 86, 2},        {0x200, 88, 2},       {0x400, 90, 2},
    {0x800, 92, 2},       {0x1000, 94, 2},       {0x2000, 96, 2},      {0x4000, 98, 2},
    {0x8000, 100, 2},     {0x10000, 102, 64},    {0x20000, 166, 2},    {0x40000, 168, 4},
    {0x80000, 172, 4},    {0x100000, 176, 4},    {0x200000, 180, 4},   {0x400000, 184, 4},
    {0x2000000, 188, 4},  {0x4000000, 192, 4},   {0x8000000, 196, 4},  {0x10000000, 200, 4},
    {0x20000000, 212, 4}, {0x40000000, 216, 4},
};

} // namespace

GDevModeView::GDevModeView(const void* data, std::size_t length) noexcept
    : data_(static_cast<const std::uint8_t*>(data)), length_(data ? length : 0)
{
}

GDevModeView GDevModeView::of(const DEVMODEW* devMode) noexcept
{
    if (!devMode)
        return GDevModeView(nullptr, 0);
    // The size words must be read before the length is known, so a first view covers just the
    // fixed part. With dmSize 220 and dmDriverExtra 952 the second view spans 1,172 bytes.
    const GDevModeView head(devMode, fixedPart);
    return GDevModeView(devMode, std::max(std::size_t{fixedPart}, std::size_t{head.size()} + head.driverExtra()));
}

std::uint16_t GDevModeView::word(std::size_t offset) const noexcept
{
    if (offset + 2 > length_)
        return 0;
    return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
}

bool GDevModeView::inPublic(std::size_t offset, std::size_t size) const noexcept
{
    return offset + size <= std::min(length_, std::size_t{this->size()});
}

std::uint32_t GDevModeView::fields() const noexcept
{
    if (!inPublic(offFields, 4))
        return 0;
    std::uint32_t bits = field32(offFields);
    // A field must fit whole: with dmSize 100, bit 0x4000 (bytes 98 and 99) stays and 0x8000 (from
    // byte 100) goes. Bits without a table row pass unchanged.
    for (const FieldPlace& p : places)
        if (!inPublic(p.offset, p.size))
            bits &= ~p.bit;
    return bits;
}

std::int16_t GDevModeView::field16(std::size_t offset) const noexcept
{
    return inPublic(offset, 2) ? static_cast<std::int16_t>(word(offset)) : 0;
}

std::uint32_t GDevModeView::field32(std::size_t offset) const noexcept
{
    if (!inPublic(offset, 4))
        return 0;
    return static_cast<std::uint32_t>(word(offset)) | static_cast<std::uint32_t>(word(offset + 2)) << 16;
}

std::u16string GDevModeView::name(std::size_t offset) const
{
    std::u16string out;
    // A field cut short by dmSize yields no name rather than a partial one.
    if (!inPublic(offset, 2 * nameLength))
        return out;
    for (std::size_t i = 0; i < nameLength; ++i) {
        const char16_t c = static_cast<char16_t>(word(offset + 2 * i));
        if (c == 0)
            break;
        out.push_back(c);
    }
    return out;
}

const devmode::PrivateArea* GDevModeView::privateArea() const noexcept
{
    // The private area is read at byte 220, so another dmSize gives null even in a longer buffer.
    if (size() != devmode::publicSize || length_ < devmode::totalSize)
        return nullptr;
    return reinterpret_cast<const devmode::PrivateArea*>(data_ + devmode::publicSize);
}
