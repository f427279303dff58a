/*
 * Holds a raster operation code with the form that says how to read it, and stores, restores and
 * compares the pair. The order of the two members in saveParts and restoreParts has to stay the
 * same.
 */
#include "GRasterOperation.h"

#include "GPeripheral.h"

GOBJECT_DEFINE(GRasterOperation)
GSTORED_FORM_DEFINE(GRasterOperation)
GGRAPHIC_ACCEPT_DEFINE(GRasterOperation, visitRasterOperation)

GRasterOperation::GRasterOperation(std::uint16_t code, std::int32_t codeForm,
                                   const std::uint32_t& key) noexcept
    : GGraphicAttribute(key), code_(code), codeForm_(codeForm)
{
}

GRasterOperation::~GRasterOperation() = default;

std::uint32_t GRasterOperation::binaryStoreSize() const
{
    // Version word 4 bytes, code 2, code form 4.
    return GGraphicAttribute::binaryStoreSize() + 10;
}

template <typename Out> void GRasterOperation::saveParts(Out& out) const
{
    GGraphicAttribute::saveGuts(out);
    gfamily::put(out, version(), code_, codeForm_);
}

template <typename In> void GRasterOperation::restoreParts(In& in)
{
    GGraphicAttribute::restoreGuts(in);
    // A refused version leaves code and form as they were, though the base part has already been
    // read.
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        gfamily::get(in, code_, codeForm_);
}

int GRasterOperation::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GRasterOperation>(this, other);
    return o && o->code_ == code_ && o->codeForm_ == codeForm_ ? 1 : 0;
}
