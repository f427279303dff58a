/*
 * Holds a flat list of 16-bit values, added two at a time, beside a selector and an auxiliary
 * number. The stored form is the base part, version, selector, auxiliary, value count and values.
 * saveParts, restoreParts and binaryStoreSize all depend on that layout and must change together.
 */
#include "GBookletComposite.h"

#include "AttributeStreamIO.h"
#include "GStoredFields.h"
#include "RWByteOrder.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

GOBJECT_DEFINE(GBookletComposite)

GBookletComposite::GBookletComposite() = default;

GBookletComposite::GBookletComposite(std::int16_t selector, std::int16_t auxiliary)
    : auxiliary_(auxiliary), selector_(selector)
{
}

GBookletComposite::GBookletComposite(const GBookletComposite& other) = default;

GBookletComposite& GBookletComposite::operator=(const GBookletComposite& other)
{
    if (this != &other) {
        GAttribute::operator=(other);
        auxiliary_ = other.auxiliary_;
        selector_ = other.selector_;
        values_ = other.values_;
    }
    return *this;
}

GBookletComposite::~GBookletComposite() = default;

void GBookletComposite::appendPair(std::int16_t first, std::int16_t second)
{
    values_.push_back(first);
    values_.push_back(second);
}

void GBookletComposite::addPair(std::int16_t first, std::int16_t second)
{
    appendPair(first, second);
}

int GBookletComposite::entries() const
{
    return rwbytes::clampTo<int>(values_.size());
}

// The index counts single values, not pairs: pair k sits at 2k and 2k + 1. A stored -1 looks the
// same as an index out of range.
std::int16_t GBookletComposite::valueAt(std::int16_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= values_.size())
        return -1;
    return values_[static_cast<std::size_t>(index)];
}

std::uint32_t GBookletComposite::binaryStoreSize() const
{
    // The 12 bytes are version 4, selector 2, auxiliary 2 and count 4. Three pairs make 6 values,
    // so 12 + 12 = 24 bytes follow the base part.
    return GAttribute::binaryStoreSize() + 12 + 2 * rwbytes::clampTo<std::uint32_t>(values_.size());
}

template <typename Out> void GBookletComposite::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, selector_);
    gstored::put(out, auxiliary_);
    gstored::put(out, rwbytes::clampTo<std::uint32_t>(values_.size()));
    for (std::int16_t v : values_)
        gstored::put(out, v);
}

template <typename In> void GBookletComposite::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t word = 0;
    if (!attrio::read(in, word) || !attrio::read(in, selector_) || !attrio::read(in, auxiliary_))
        return;
    // Older versions are read with the same layout; only a newer one is refused, before the values
    // held so far are cleared.
    if (word > version()) {
        refuseRestore();
        return;
    }
    values_.clear();
    std::uint32_t count = 0;
    // The count is tested at 2 bytes a value before the reserve, so a rejected count allocates
    // nothing.
    if (!attrio::read(in, count) || !attrio::countFits(in, count, 2))
        return;
    values_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int16_t v = 0;
        if (!attrio::read(in, v))
            return;
        values_.push_back(v);
    }
}

GSTORED_FORM_DEFINE(GBookletComposite)

int GBookletComposite::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || other->key() != key())
        return 0;
    const auto* o = dynamic_cast<const GBookletComposite*>(other);
    // auxiliary_ takes no part: two objects that differ only there are equal. The order of the
    // values does matter.
    return o && o->selector_ == selector_ && o->values_ == values_ ? 1 : 0;
}

GObjectIterator* GBookletComposite::newIterator() const
{
    return nullptr;
}

std::int16_t GBookletComposite::accept(GPeripheral*)
{
    return 1;
}
