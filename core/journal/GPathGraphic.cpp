/*
 * Defines a path built from child graphics that presents itself to callers as a single shape. The
 * children are held by GGraphicComposite and walked here only to work out the bounding box, while
 * isComposite and newIterator keep them out of sight. The closed_ flag is this class's own data
 * and takes part in copying, comparison and the stored form.
 */
#include "GPathGraphic.h"

#include "GEmptyIterator.h"
#include "GObjectIterator.h"
#include "GPeripheral.h"
#include "GPointListGraphic.h"
#include "GStoredFields.h"

#include <algorithm>
#include <memory>

GOBJECT_DEFINE(GPathGraphic)

GPathGraphic::GPathGraphic() noexcept = default;

GPathGraphic::GPathGraphic(GObject* state, const std::uint32_t& key) : GGraphicComposite(state, key) {}

GPathGraphic::GPathGraphic(const GPathGraphic& other) : GGraphicComposite(other), closed_(other.closed_) {}

GPathGraphic& GPathGraphic::operator=(const GPathGraphic& other)
{
    if (this != &other) {
        GGraphicComposite::operator=(other);
        closed_ = other.closed_;
    }
    return *this;
}

GPathGraphic::~GPathGraphic() = default;

bool GPathGraphic::unionOfElements(GRect& box) const
{
    bool any = false;
    std::unique_ptr<GObjectIterator> it(children().newIterator());
    while ((*it)()) {
        GObject* element = it->key();
        GRect r;
        // Point lists give their box directly and nested paths recurse. Any other element, and a
        // nested path that yields no box, is skipped so that an unset r cannot stretch the union.
        if (auto* shape = dynamic_cast<const GPointListGraphic*>(element))
            r = shape->boundingBox();
        else if (auto* nested = dynamic_cast<const GPathGraphic*>(element);
                 !nested || !nested->unionOfElements(r))
            continue;
        // The first box is taken whole; merging it with the default GRect could pull in
        // coordinates no element has.
        if (!any) {
            box = r;
            any = true;
            continue;
        }
        // Each edge moves outwards only: left 0, right 10 joined with left 5, right 20 gives left
        // 0, right 20.
        box.setLeft(std::min(box.left(), r.left()));
        box.setTop(std::min(box.top(), r.top()));
        box.setRight(std::max(box.right(), r.right()));
        box.setBottom(std::max(box.bottom(), r.bottom()));
    }
    return any;
}

GRect& GPathGraphic::boundingBox(GRect& out) const
{
    GRect box;
    // A path without measurable elements gets a default GRect, whatever out held before.
    out = unionOfElements(box) ? box : GRect();
    return out;
}

GObject* GPathGraphic::isComposite() const
{
    return nullptr;
}

GObjectIterator* GPathGraphic::newIterator() const
{
    // Internal code that needs the elements must use children().newIterator(), as unionOfElements
    // does.
    return new GEmptyIterator;
}

std::uint32_t GPathGraphic::binaryStoreSize() const
{
    return GGraphicComposite::binaryStoreSize() + 8;
}

template <typename Out> void GPathGraphic::saveParts(Out& out) const
{
    GGraphicComposite::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, closed_);
}

template <typename In> void GPathGraphic::restoreParts(In& in)
{
    GGraphicComposite::restoreGuts(in);
    // When the version is refused, closed_ keeps its earlier value.
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        (void)gstored::get(in, closed_);
}

GSTORED_FORM_DEFINE(GPathGraphic)

int GPathGraphic::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GPathGraphic*>(other);
    if (!o || other->isA() != isA() || o->closed_ != closed_)
        return 0;
    return GGraphicComposite::equalTo(other);
}

std::int16_t GPathGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPathGraphic(this) : std::int16_t{0};
}

void GPathGraphic::clearEmbeddedSerials()
{
    GGraphicComposite::clearEmbeddedSerials();
    childList().clearSerials();
}
