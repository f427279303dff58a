/*
 * Holds a path graphic through a raw owning pointer and uses its outline as the clip. Copying and
 * assigning therefore duplicate the path, while destruction, assignment and restoring delete the
 * one held. Saving and restoring both go through the GClip part, the version word and the path
 * record in that order, and the store size adds up the same three.
 */
#include "GClipToPath.h"

#include "GPathGraphic.h"
#include "GPeripheral.h"

GOBJECT_DEFINE(GClipToPath)
GSTORED_FORM_DEFINE(GClipToPath)
GGRAPHIC_ACCEPT_DEFINE(GClipToPath, visitClipToPath)

namespace {

GPathGraphic* copyOf(const GPathGraphic* path)
{
    return path ? static_cast<GPathGraphic*>(path->copy()) : nullptr;
}

} // namespace

GClipToPath::GClipToPath(GPathGraphic* path, std::int32_t region, std::int32_t fillRule,
                         const std::uint32_t& key) noexcept
    : GClip(region, fillRule, key), path_(path)
{
}

GClipToPath::GClipToPath(const GClipToPath& other) : GClip(other), path_(copyOf(other.path_)) {}

GClipToPath& GClipToPath::operator=(const GClipToPath& other)
{
    // Without this test, self-assignment would delete the path and then copy from it.
    if (this != &other) {
        GClip::operator=(other);
        delete path_;
        path_ = copyOf(other.path_);
    }
    return *this;
}

GClipToPath::~GClipToPath()
{
    delete path_;
}

int GClipToPath::bounds(GRect& out) const
{
    if (!path_)
        return 0;
    path_->boundingBox(out);
    return 1;
}

std::uint32_t GClipToPath::binaryStoreSize() const
{
    return GClip::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(path_);
}

template <typename Out> void GClipToPath::saveParts(Out& out) const
{
    GClip::saveGuts(out);
    gfamily::put(out, version());
    out << static_cast<const RWCollectable*>(path_);
}

template <typename In> void GClipToPath::restoreParts(In& in)
{
    GClip::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Reached only after the version word is accepted, so a refused one keeps the old path.
    delete path_;
    path_ = nullptr;
    in >> path_;
}

int GClipToPath::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GClipToPath>(this, other);
    if (!o || !GClip::equalTo(other))
        return 0;
    // With at least one path null, the pointers match only when both are.
    if (!path_ || !o->path_)
        return path_ == o->path_ ? 1 : 0;
    return path_->equalTo(o->path_) ? 1 : 0;
}

void GClipToPath::clearEmbeddedSerials()
{
    if (path_)
        path_->clearSerials();
}
