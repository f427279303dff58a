#include "GEndScanLine.h"

#include "GPeripheral.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GEndScanLine)

GEndScanLine::GEndScanLine() noexcept = default;

GEndScanLine::GEndScanLine(GObject* state, const std::uint32_t& key) noexcept : GGraphic(state, key) {}

GEndScanLine::GEndScanLine(const GEndScanLine& other) noexcept = default;

GEndScanLine& GEndScanLine::operator=(const GEndScanLine& other) noexcept
{
    GGraphic::operator=(other);
    return *this;
}

GEndScanLine::~GEndScanLine() = default;

std::uint32_t GEndScanLine::binaryStoreSize() const
{
    return GGraphic::binaryStoreSize() + 4;
}

void GEndScanLine::saveGuts(RWvostream& s) const
{
    GGraphic::saveGuts(s);
    gstored::put(s, version());
}

void GEndScanLine::saveGuts(RWFile& f) const
{
    GGraphic::saveGuts(f);
    gstored::put(f, version());
}

template <typename In> void GEndScanLine::restoreParts(In& in)
{
    GGraphic::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

void GEndScanLine::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GEndScanLine::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GEndScanLine::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other && other->isA() == isA() && GGraphic::equalTo(other) ? 1 : 0;
}

std::int16_t GEndScanLine::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitEndScanLine(this) : std::int16_t{0};
}
