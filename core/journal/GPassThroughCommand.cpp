/*
 * Carries raw bytes to a peripheral, either borrowed through data_ alone or owned through owned_
 * with data_ pointing into it. Reads go through data_ in both cases, so whoever changes owned_
 * must set data_ and length_ with it. Copying, ownData and restoring all keep to this pairing.
 */
#include "GPassThroughCommand.h"

#include "GPeripheral.h"
#include "GStoredFields.h"

#include <algorithm>
#include <cstring>

GOBJECT_DEFINE(GPassThroughCommand)

GPassThroughCommand::GPassThroughCommand() = default;

GPassThroughCommand::GPassThroughCommand(const std::uint8_t* data, std::uint16_t length,
                                         std::uint16_t targetClassId, const std::uint32_t& key)
    : GCommand(key), data_(data), length_(data ? length : 0), target_(targetClassId)
{
}

GPassThroughCommand::GPassThroughCommand(const GPassThroughCommand& other)
    : GCommand(other), data_(other.data_), length_(other.length_), target_(other.target_)
{
    // The borrowed pointer set above is replaced by a private copy when the source owns its block,
    // since that block dies with the source.
    if (other.owned_)
        adoptCopyOf(other.data_, other.length_);
}

GPassThroughCommand& GPassThroughCommand::operator=(const GPassThroughCommand& other)
{
    // Without this test the move below would empty the source's owned_ as well, and data_ would be
    // left pointing at a freed block.
    if (this == &other)
        return *this;
    GCommand::operator=(other);
    std::unique_ptr<std::uint8_t[]> old = std::move(owned_); // freed after the copy below
    data_ = other.data_;
    length_ = other.length_;
    target_ = other.target_;
    if (other.owned_)
        adoptCopyOf(other.data_, other.length_);
    return *this;
}

GPassThroughCommand::~GPassThroughCommand() = default;

void GPassThroughCommand::adoptCopyOf(const std::uint8_t* data, std::uint16_t length)
{
    if (!data || length == 0) {
        owned_.reset();
        data_ = nullptr;
        length_ = 0;
        return;
    }
    // The new block is filled before the old one is let go, so a failed allocation leaves the
    // members as they were.
    auto block = std::make_unique<std::uint8_t[]>(length);
    std::memcpy(block.get(), data, length);
    owned_ = std::move(block);
    data_ = owned_.get();
    length_ = length;
}

void GPassThroughCommand::ownData()
{
    if (data_ && !owned_)
        adoptCopyOf(data_, length_);
}

std::uint32_t GPassThroughCommand::binaryStoreSize() const
{
    // The 8 is version (4), length (2) and target (2); a 5-byte block therefore adds 13.
    return GCommand::binaryStoreSize() + 8 + (data_ ? length_ : 0);
}

template <typename Out> void GPassThroughCommand::saveParts(Out& out) const
{
    GCommand::saveGuts(out);
    const std::uint16_t length = data_ ? length_ : 0;
    gstored::put(out, version());
    gstored::put(out, length);
    gstored::put(out, target_);
    for (std::uint16_t i = 0; i < length; ++i)
        gstored::put(out, data_[i]);
}

template <typename In> void GPassThroughCommand::restoreParts(In& in)
{
    GCommand::restoreGuts(in);
    // A refused version returns before the old block is dropped, so block, length and target stay
    // unchanged.
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    owned_.reset();
    data_ = nullptr;
    length_ = 0;
    std::uint16_t length = 0;
    std::uint16_t target = 0;
    if (!gstored::get(in, length) || !gstored::get(in, target))
        return;
    target_ = target;
    // The length is checked against the input before memory is allocated for it.
    if (length == 0 || !gstored::fits(in, length, 1))
        return;
    auto block = std::make_unique<std::uint8_t[]>(length);
    for (std::uint16_t i = 0; i < length; ++i)
        if (!gstored::get(in, block[i]))
            return;
    // Members are set only once every byte has arrived; a short read leaves no block and length 0,
    // though the target is already the new one.
    owned_ = std::move(block);
    data_ = owned_.get();
    length_ = length;
}

GSTORED_FORM_DEFINE(GPassThroughCommand)

int GPassThroughCommand::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GPassThroughCommand*>(other);
    if (!o || other->isA() != isA() || !GCommand::equalTo(other))
        return 0;
    // Ownership counts: a borrowing command and an owning one differ even with identical bytes.
    if (o->length_ != length_ || o->target_ != target_ || o->ownsData() != ownsData())
        return 0;
    if (o->data_ == data_)
        return 1;
    if (!o->data_ || !data_)
        return 0;
    return std::equal(data_, data_ + length_, o->data_) ? 1 : 0;
}

std::int16_t GPassThroughCommand::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPassThroughCommand(this) : 0;
}
