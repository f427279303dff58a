/*
 * Adds an owned array of dash lengths and an offset to a pen, with deep copying, storing and
 * comparison. The count and the array change together, since the loops over the lengths trust the
 * count.
 */
#include "GDashedPen.h"

#include "GPeripheral.h"

#include <algorithm>

GOBJECT_DEFINE(GDashedPen)
GSTORED_FORM_DEFINE(GDashedPen)
GGRAPHIC_ACCEPT_DEFINE(GDashedPen, visitDashedPen)

GDashedPen::GDashedPen() noexcept : GPen(0, nullptr, 0) {}

GDashedPen::GDashedPen(std::int16_t* dashes, std::uint32_t dashCount, std::int16_t width, GPaint* paint,
                       std::int16_t dashOffset, const std::uint32_t& key)
    : GPen(width, paint, key), dashes_(dashes), dashCount_(dashes ? dashCount : 0), dashOffset_(dashOffset)
{
}

GDashedPen::GDashedPen(const GDashedPen& other) : GPen(other), dashOffset_(other.dashOffset_)
{
    copyDashes(other);
}

GDashedPen& GDashedPen::operator=(const GDashedPen& other)
{
    // Without this test, self-assignment would lose the lengths, because copyDashes drops the held
    // array before it reads the other one.
    if (this != &other) {
        GPen::operator=(other);
        dashOffset_ = other.dashOffset_;
        copyDashes(other);
    }
    return *this;
}

GDashedPen::~GDashedPen() = default;

void GDashedPen::copyDashes(const GDashedPen& other)
{
    // Array and count are cleared before the allocation, so if that throws the pen has no dashes
    // rather than a count without an array.
    dashes_.reset();
    dashCount_ = 0;
    if (!other.dashes_ || other.dashCount_ == 0)
        return;
    dashes_ = std::make_unique<std::int16_t[]>(other.dashCount_);
    std::copy_n(other.dashes_.get(), other.dashCount_, dashes_.get());
    dashCount_ = other.dashCount_;
}

std::uint32_t GDashedPen::binaryStoreSize() const
{
    // Version 4, offset 2 and count 4 make 10, plus 2 per length; three dashes add 16.
    return GPen::binaryStoreSize() + 10 + 2 * dashCount_;
}

template <typename Out> void GDashedPen::saveParts(Out& out) const
{
    GPen::saveGuts(out);
    gfamily::put(out, version(), dashOffset_, dashCount_);
    for (std::uint32_t i = 0; i < dashCount_; ++i)
        gstored::put(out, dashes_[i]);
}

template <typename In> void GDashedPen::restoreParts(In& in)
{
    GPen::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    std::int16_t offset = 0;
    std::uint32_t count = 0;
    // The count must fit the remaining input at 2 bytes per length before it sizes the array.
    if (!gfamily::get(in, offset, count) || !gstored::fits(in, count, 2))
        return;
    auto lengths = std::make_unique<std::int16_t[]>(count);
    for (std::uint32_t i = 0; i < count; ++i)
        if (!gstored::get(in, lengths[i]))
            return;
    // The three fields change only after all lengths were read, so a short input keeps the old
    // pattern. A count of 0 leaves a null array.
    dashOffset_ = offset;
    dashCount_ = count;
    dashes_ = count ? std::move(lengths) : nullptr;
}

int GDashedPen::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GDashedPen>(this, other);
    if (!o || !penPartEqual(*o) || o->dashCount_ != dashCount_ || o->dashOffset_ != dashOffset_)
        return 0;
    // The counts were found equal above, so this stays inside both arrays; with count 0 the range
    // is empty and nothing is read.
    return std::equal(dashes_.get(), dashes_.get() + dashCount_, o->dashes_.get()) ? 1 : 0;
}
