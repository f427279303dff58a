/*
 * Keeps a signed 16-bit setting within bounds and carries it through stores, restores and
 * comparison. The constructor repairs its arguments, and setValue, increment and decrement all go
 * through clamped, which relies on minimum_ <= maximum_. The save and restore templates must agree
 * on field order, and with the byte count in binaryStoreSize.
 */
#include "GRangeAttribute.h"

#include "AttributeStreamIO.h"
#include "GPeripheral.h"
#include "GStoredFields.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

GOBJECT_DEFINE(GRangeAttribute)

GRangeAttribute::GRangeAttribute() = default;

GRangeAttribute::GRangeAttribute(std::int16_t minimum, std::int16_t maximum, std::int16_t step,
                                 std::int16_t value, const std::uint32_t& key)
    : GAttribute(key), minimum_(minimum), maximum_(maximum), step_(step), value_(value)
{
    // The maximum is settled first because the value is then held against both bounds: minimum 10,
    // maximum 5, value 7 and step 0 end as 10, 10, 10 and 1.
    if (maximum_ < minimum_)
        maximum_ = minimum_;
    if (value_ < minimum_)
        value_ = minimum_;
    if (value_ > maximum_)
        value_ = maximum_;
    if (step_ == 0)
        step_ = 1;
}

GRangeAttribute::GRangeAttribute(const GRangeAttribute& other) = default;

GRangeAttribute& GRangeAttribute::operator=(const GRangeAttribute& other)
{
    if (this != &other) {
        GAttribute::operator=(other);
        minimum_ = other.minimum_;
        maximum_ = other.maximum_;
        step_ = other.step_;
        value_ = other.value_;
    }
    return *this;
}

GRangeAttribute::~GRangeAttribute() = default;

std::int16_t GRangeAttribute::clamped(std::int32_t value) const noexcept
{
    // Wider than 16 bits, so value ± step cannot wrap before it is clamped.
    if (value < minimum_)
        value = minimum_;
    if (value > maximum_)
        value = maximum_;
    // Lossless, as the value now lies between two 16-bit bounds.
    return static_cast<std::int16_t>(value);
}

void GRangeAttribute::setMinimum(std::int16_t minimum) noexcept
{
    minimum_ = minimum > maximum_ ? maximum_ : minimum;
}

void GRangeAttribute::setMaximum(std::int16_t maximum) noexcept
{
    maximum_ = maximum < minimum_ ? minimum_ : maximum;
}

void GRangeAttribute::setValue(std::int16_t value) noexcept
{
    value_ = clamped(value);
}

void GRangeAttribute::increment() noexcept
{
    // With maximum 10, step 3 and value 9 the sum 12 is stored as 10; a decrement then gives 7,
    // not 9.
    value_ = clamped(std::int32_t{value_} + step_);
}

void GRangeAttribute::decrement() noexcept
{
    value_ = clamped(std::int32_t{value_} - step_);
}

std::int32_t GRangeAttribute::isInRange(std::int16_t value) const noexcept
{
    return minimum_ <= value && value <= maximum_ ? 1 : 0;
}

std::uint32_t GRangeAttribute::binaryStoreSize() const
{
    // A 4-byte version word and four 2-byte fields.
    return GAttribute::binaryStoreSize() + 12;
}

template <typename Out> void GRangeAttribute::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, minimum_);
    gstored::put(out, maximum_);
    gstored::put(out, step_);
    gstored::put(out, value_);
}

template <typename In> void GRangeAttribute::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // The fields are read into locals and copied over together, so input that ends early leaves
    // the old range whole instead of mixing old and new bounds.
    std::int16_t fields[4] = {minimum_, maximum_, step_, value_};
    for (std::int16_t& field : fields)
        if (!attrio::read(in, field))
            return;
    minimum_ = fields[0];
    maximum_ = fields[1];
    step_ = fields[2];
    value_ = fields[3];
}

GSTORED_FORM_DEFINE(GRangeAttribute)

int GRangeAttribute::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // The null test comes first because the two calls after it dereference the pointer.
    if (!other || other->isA() != isA() || other->key() != key())
        return 0;
    const auto* o = dynamic_cast<const GRangeAttribute*>(other);
    return o && o->maximum_ == maximum_ && o->minimum_ == minimum_ && o->step_ == step_ && o->value_ == value_
               ? 1
               : 0;
}

RWClassID GRangeAttribute::familyId() const
{
    return GClassId::GRangeAttribute;
}

std::int16_t GRangeAttribute::accept(GPeripheral* peripheral)
{
    // Without a peripheral nothing is visited and 0 comes back.
    return peripheral ? peripheral->visitRangeAttribute(this) : 0;
}
