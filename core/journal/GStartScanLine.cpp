#include "GStartScanLine.h"

#include "GPeripheral.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GStartScanLine)

GStartScanLine::GStartScanLine() noexcept = default;

GStartScanLine::GStartScanLine(GObject* state, const std::uint32_t& key) noexcept : GGraphic(state, key) {}

GStartScanLine::GStartScanLine(const GStartScanLine& other) noexcept = default;

GStartScanLine& GStartScanLine::operator=(const GStartScanLine& other) noexcept
{
    GGraphic::operator=(other);
    return *this;
}

GStartScanLine::~GStartScanLine() = default;

std::uint32_t GStartScanLine::binaryStoreSize() const
{
    return GGraphic::binaryStoreSize() + 4;
}

void GStartScanLine::saveGuts(RWvostream& s) const
{
    GGraphic::saveGuts(s);
    gstored::put(s, version());
}

void GStartScanLine::saveGuts(RWFile& f) const
{
    GGraphic::saveGuts(f);
    gstored::put(f, version());
}

template <typename In> void GStartScanLine::restoreParts(In& in)
{
    GGraphic::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

void GStartScanLine::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GStartScanLine::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GStartScanLine::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other && other->isA() == isA() && GGraphic::equalTo(other) ? 1 : 0;
}

std::int16_t GStartScanLine::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitStartScanLine(this) : std::int16_t{0};
}
