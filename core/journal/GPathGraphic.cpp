#include "GPathGraphic.h"

#include "GEmptyIterator.h"
#include "GObjectIterator.h"
#include "GPeripheral.h"
#include "GStoredFields.h"

#include <algorithm>
#include <memory>
#include <vector>

GOBJECT_DEFINE(GPathGraphic)

namespace {

constexpr std::uint32_t graphicPartVersion = 1;
constexpr std::uint32_t elementListVersion = 1;

} // namespace

GPathGraphic::GPathGraphic() noexcept = default;

GPathGraphic::GPathGraphic(GObject* state, const std::uint32_t& key) : GCommand(state, key)
{
    if (state)
        state->setKey(graphicStateKey);
}

GPathGraphic::GPathGraphic(const GPathGraphic& other)
    : GCommand(other), children_(other.children_), closed_(other.closed_)
{
}

GPathGraphic& GPathGraphic::operator=(const GPathGraphic& other)
{
    if (this != &other) {
        GCommand::operator=(other);
        children_ = other.children_;
        closed_ = other.closed_;
    }
    return *this;
}

GPathGraphic::~GPathGraphic() = default;

bool GPathGraphic::admits(const GObject* object)
{
    return object && object->isKindOf(GClassId::GGraphic);
}

void GPathGraphic::append(GObject* object)
{
    if (!object || object == this)
        return;
    if (!admits(object)) {
        GCountedPtr refused(object);
        return;
    }
    children_.append(object);
}

GRect& GPathGraphic::boundingBox(GRect& out) const
{
    bool any = false;
    GRect box;
    std::unique_ptr<GObjectIterator> it(children_.newIterator());
    while ((*it)()) {
        // Only nested paths have a box of their own so far.
        const auto* nested = dynamic_cast<const GPathGraphic*>(it->key());
        if (!nested)
            continue;
        GRect r;
        nested->boundingBox(r);
        if (!any) {
            box = r;
            any = true;
            continue;
        }
        box.setLeft(std::min(box.left(), r.left()));
        box.setTop(std::min(box.top(), r.top()));
        box.setRight(std::max(box.right(), r.right()));
        box.setBottom(std::max(box.bottom(), r.bottom()));
    }
    out = any ? box : GRect();
    return out;
}

GObject* GPathGraphic::isComposite() const
{
    return nullptr;
}

GObjectIterator* GPathGraphic::newIterator() const
{
    return new GEmptyIterator;
}

int GPathGraphic::entries() const
{
    return children_.entries();
}

int GPathGraphic::treeSize() const
{
    return children_.treeSize();
}

void GPathGraphic::setState(GObject* state)
{
    adoptTypedState(state, GClassId::GGraphicBundle, graphicStateKey);
}

std::uint32_t GPathGraphic::binaryStoreSize() const
{
    return GCommand::binaryStoreSize() + 4 + 4 + children_.recursiveStoreSize() + 8;
}

template <typename Out> void GPathGraphic::saveParts(Out& out) const
{
    GCommand::saveGuts(out);
    gstored::put(out, graphicPartVersion);
    gstored::put(out, elementListVersion);
    children_.recursiveSaveOn(out);
    gstored::put(out, version());
    gstored::put(out, closed_);
}

void GPathGraphic::saveGuts(RWvostream& s) const
{
    saveParts(s);
}

void GPathGraphic::saveGuts(RWFile& f) const
{
    saveParts(f);
}

template <typename In> void GPathGraphic::restoreParts(In& in)
{
    GCommand::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t ignored = 0;
    if (!gstored::get(in, ignored))
        return;
    if (!acceptVersion(in, elementListVersion, OnFailedRead::refuse))
        return;
    children_.clear();
    RWCollectable::recursiveRestoreFrom(in, &children_);
    // A stored list may hold anything; a path keeps graphic commands only.
    std::vector<const GObject*> refused;
    {
        std::unique_ptr<GObjectIterator> it(children_.newIterator());
        while ((*it)())
            if (!admits(it->key()))
                refused.push_back(it->key());
    }
    for (const GObject* child : refused)
        delete children_.remove(child);
    if (acceptVersion(in, version(), OnFailedRead::refuse))
        gstored::get(in, closed_);
}

void GPathGraphic::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GPathGraphic::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GPathGraphic::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GPathGraphic*>(other);
    if (!o || other->isA() != isA() || o->closed_ != closed_ || !GCommand::equalTo(other))
        return 0;
    return children_.equalTo(&o->children_);
}

std::int16_t GPathGraphic::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPathGraphic(this) : std::int16_t{0};
}

void GPathGraphic::clearEmbeddedSerials()
{
    GCommand::clearEmbeddedSerials();
    children_.clearSerials();
}
