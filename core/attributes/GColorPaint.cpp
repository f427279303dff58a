#include "GColorPaint.h"

#include "GPrinterLanguage.h"
#include "GStoredFields.h"
#include "GraphicAttributeFamily.h"

GOBJECT_DEFINE(GColorPaint)

namespace {

GColor* copyOf(const GColor* color)
{
    return color ? static_cast<GColor*>(color->copy()) : nullptr;
}

} // namespace

GColorPaint::GColorPaint(GColor* color) noexcept : color_(color) {}

GColorPaint::GColorPaint(const GColorPaint& other) : GPaint(other), color_(copyOf(other.color_)) {}

GColorPaint& GColorPaint::operator=(const GColorPaint& other)
{
    if (this != &other) {
        GPaint::operator=(other);
        delete color_;
        color_ = copyOf(other.color_);
    }
    return *this;
}

GColorPaint::~GColorPaint()
{
    delete color_;
}

GColor* GColorPaint::setColor(GColor* color)
{
    if (color != color_) {
        delete color_;
        color_ = color;
    }
    return color_;
}

void GColorPaint::acceptAsPen(GPrinterLanguage* language)
{
    if (language)
        language->setPenColor(this);
}

void GColorPaint::acceptAsBrush(GPrinterLanguage* language)
{
    if (language)
        language->setBrushColor(this);
}

std::uint32_t GColorPaint::binaryStoreSize() const
{
    return GPaint::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(color_);
}

template <typename Out> void GColorPaint::saveParts(Out& out) const
{
    GPaint::saveGuts(out);
    gstored::put(out, version());
    out << static_cast<const RWCollectable*>(color_);
}

void GColorPaint::saveGuts(RWvostream& s) const
{
    saveParts(s);
}

void GColorPaint::saveGuts(RWFile& f) const
{
    saveParts(f);
}

template <typename In> void GColorPaint::restoreParts(In& in)
{
    GPaint::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    delete color_;
    color_ = GClassRegistration::restoreAs<GColor>(in);
}

void GColorPaint::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GColorPaint::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GColorPaint::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GColorPaint>(this, other);
    if (!o || o->key() != key())
        return 0;
    if (!color_ || !o->color_)
        return 1;
    return color_->equalTo(o->color_) ? 1 : 0;
}

void GColorPaint::clearEmbeddedSerials()
{
    if (color_)
        color_->clearSerials();
}
