/*
 * Adds glyph metrics to a cache node and carries them through storing, restoring and comparing.
 * Save and restore handle the base part, the version, then left, top, width and height, and must
 * keep that same order.
 */
#include "GBitmapGlyphCacheNode.h"

#include "GStoredFields.h"

GOBJECT_DEFINE(GBitmapGlyphCacheNode)

GBitmapGlyphCacheNode::GBitmapGlyphCacheNode() noexcept = default;

GBitmapGlyphCacheNode::GBitmapGlyphCacheNode(GDataBuffer* bitmap, const GGlyphMetrics& metrics)
    : GGlyphCacheNode(bitmap, nullptr), metrics_(metrics)
{
}

GBitmapGlyphCacheNode::GBitmapGlyphCacheNode(const GBitmapGlyphCacheNode& other) noexcept
    : GGlyphCacheNode(other)
{
}

GBitmapGlyphCacheNode::~GBitmapGlyphCacheNode() = default;

std::uint32_t GBitmapGlyphCacheNode::binaryStoreSize() const
{
    // A 4-byte version and four 2-byte metrics: 4 + 4 * 2 = 12.
    return GGlyphCacheNode::binaryStoreSize() + 12;
}

template <typename Out> void GBitmapGlyphCacheNode::saveParts(Out& out) const
{
    GGlyphCacheNode::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, metrics_.left);
    gstored::put(out, metrics_.top);
    gstored::put(out, metrics_.width);
    gstored::put(out, metrics_.height);
}

template <typename In> void GBitmapGlyphCacheNode::restoreParts(In& in)
{
    GGlyphCacheNode::restoreGuts(in);
    if (!gstored::good(in) || !acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Read into a local first, so a stream that fails partway leaves the node's metrics as they
    // were instead of half replaced.
    GGlyphMetrics m;
    if (gstored::get(in, m.left) && gstored::get(in, m.top) && gstored::get(in, m.width) &&
        gstored::get(in, m.height))
        metrics_ = m;
}

GSTORED_FORM_DEFINE(GBitmapGlyphCacheNode)

int GBitmapGlyphCacheNode::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GBitmapGlyphCacheNode*>(other);
    // Differing metrics settle the answer before the base node's own comparison runs.
    if (!o || o->isA() != isA() || !GObject::equalTo(other) || !(o->metrics_ == metrics_))
        return 0;
    return GGlyphCacheNode::equalTo(other);
}
