/*
 * Holds a name with a code and data bytes, and saves, restores, orders and compares such records.
 * The name alone decides the order, while equality between two objects needs the same class id,
 * key and name. The stored-form methods share one field order.
 */
#include "GPMLDescriptor.h"

#include "GStoredFields.h"
#include "RWByteOrder.h"

GOBJECT_DEFINE(GPMLDescriptor)

GPMLDescriptor::GPMLDescriptor() = default;

GPMLDescriptor::GPMLDescriptor(const RWWString& name, std::int32_t code) : name_(name), code_(code) {}

GPMLDescriptor::GPMLDescriptor(const RWWString& name, std::int32_t code, const RWCString& data)
    : name_(name), code_(code), data_(data)
{
}

GPMLDescriptor::GPMLDescriptor(const GPMLDescriptor& other) = default;

GPMLDescriptor& GPMLDescriptor::operator=(const GPMLDescriptor& other)
{
    if (this != &other) {
        GObject::operator=(other);
        name_ = other.name_;
        code_ = other.code_;
        data_ = other.data_;
    }
    return *this;
}

GPMLDescriptor::~GPMLDescriptor() = default;

void GPMLDescriptor::setName(const RWWString& name, std::int32_t code)
{
    name_ = name;
    code_ = code;
}

void GPMLDescriptor::setData(const RWCString& data)
{
    data_ = data;
}

bool GPMLDescriptor::operator<(const GPMLDescriptor& other) const noexcept
{
    // Descriptors with the same name rank as equivalent here even when their keys differ and
    // equalTo returns 0.
    return name_.compareTo(other.name_) < 0;
}

std::uint32_t GPMLDescriptor::binaryStoreSize() const
{
    // The 16 covers four 4-byte words: version, name length, code and data length. A 3-unit name
    // with 5 data bytes takes 6 + 5 + 16 = 27 beyond the GObject part.
    return GObject::binaryStoreSize() + 2 * rwbytes::clampTo<std::uint32_t>(name_.length()) +
           rwbytes::clampTo<std::uint32_t>(data_.length()) + 16;
}

template <typename Out> void GPMLDescriptor::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, name_);
    gstored::put(out, code_);
    gstored::put(out, data_);
}

template <typename In> void GPMLDescriptor::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    RWWString name;
    std::int32_t code = 0;
    RWCString data;
    // Reading stops at the first failure, and the fields are assigned only after all three reads,
    // so name, code and data change together or not at all.
    if (!gstored::get(in, name) || !gstored::get(in, code) || !gstored::get(in, data))
        return;
    name_ = std::move(name);
    code_ = code;
    data_ = std::move(data);
}

GSTORED_FORM_DEFINE(GPMLDescriptor)

int GPMLDescriptor::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GPMLDescriptor*>(other);
    return o && o->name_ == name_ ? 1 : 0;
}
