/*
 * Keeps a version record whose two version words can be stepped, and saves, restores and compares
 * it. The four public steppers share nextMinor and nextMajor, which return the number from before
 * the step, so the record already holds the following one. saveParts, restoreParts and
 * binaryStoreSize rely on the same layout and have to change together.
 */
#include "GPMDVersionInfo.h"

#include "GStoredFields.h"
#include "RWByteOrder.h"

GOBJECT_DEFINE(GPMDVersionInfo)

GPMDVersionInfo::GPMDVersionInfo() = default;

GPMDVersionInfo::GPMDVersionInfo(std::uint32_t firstVersion, std::uint32_t secondVersion, std::uint16_t code,
                                 const std::uint32_t& key)
    : GObject(key), firstVersion_(firstVersion), secondVersion_(secondVersion), code_(code)
{
}

GPMDVersionInfo::GPMDVersionInfo(const GPMDVersionInfo& other) = default;

GPMDVersionInfo& GPMDVersionInfo::operator=(const GPMDVersionInfo& other)
{
    if (this != &other) {
        GObject::operator=(other);
        firstVersion_ = other.firstVersion_;
        secondVersion_ = other.secondVersion_;
        code_ = other.code_;
        firstValue_ = other.firstValue_;
        secondValue_ = other.secondValue_;
        strings_ = other.strings_;
    }
    return *this;
}

GPMDVersionInfo::~GPMDVersionInfo() = default;

// With 0x00020005 it returns 5 and leaves 0x00020006. At 0xFFFF the word stays; without that test
// the cast would wrap the minor number to 0 and numbers would repeat.
std::uint16_t GPMDVersionInfo::nextMinor(std::uint32_t& word) noexcept
{
    std::uint16_t minor = lowWord(word);
    if (minor != maxNumber)
        setLowWord(word, static_cast<std::uint16_t>(minor + 1));
    return minor;
}

// With 0x00020005 it returns 2 and leaves 0x00030000, as the shift clears the low half. At 0xFFFF
// the whole word stays, minor number included.
std::uint16_t GPMDVersionInfo::nextMajor(std::uint32_t& word) noexcept
{
    std::uint16_t major = highWord(word);
    if (major != maxNumber)
        word = static_cast<std::uint32_t>(major + 1) << 16;
    return major;
}

std::uint16_t GPMDVersionInfo::nextFirstMinor() noexcept
{
    return nextMinor(firstVersion_);
}

std::uint16_t GPMDVersionInfo::nextSecondMinor() noexcept
{
    return nextMinor(secondVersion_);
}

std::uint16_t GPMDVersionInfo::nextFirstMajor() noexcept
{
    return nextMajor(firstVersion_);
}

std::uint16_t GPMDVersionInfo::nextSecondMajor() noexcept
{
    return nextMajor(secondVersion_);
}

void GPMDVersionInfo::addString(const RWCString& s)
{
    strings_.append(s);
}

void GPMDVersionInfo::clearStrings() noexcept
{
    strings_.clear();
}

std::uint32_t GPMDVersionInfo::binaryStoreSize() const
{
    // Version word, two versions, code, two values and the count: 26 bytes.
    std::uint32_t size = GObject::binaryStoreSize() + 26;
    // Each string adds its length plus 4: strings of 3 and 5 bytes add 7 and 9, so this part takes
    // 26 + 16 = 42 bytes.
    for (std::size_t i = 0; i < strings_.entries(); ++i)
        size += strings_(i).binaryStoreSize();
    return size;
}

template <typename Out> void GPMDVersionInfo::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    // The second word goes before the first, as restoreParts expects; changing one side alone
    // would swap the two versions without an error.
    gstored::put(out, secondVersion_);
    gstored::put(out, firstVersion_);
    gstored::put(out, code_);
    gstored::put(out, firstValue_);
    gstored::put(out, secondValue_);
    gstored::put(out, rwbytes::clampTo<std::uint32_t>(strings_.entries()));
    for (std::size_t i = 0; i < strings_.entries(); ++i)
        gstored::put(out, strings_(i));
}

template <typename In> void GPMDVersionInfo::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    std::uint32_t second = 0, first = 0, value1 = 0, value2 = 0, count = 0;
    std::uint16_t code = 0;
    if (!gstored::get(in, second) || !gstored::get(in, first) || !gstored::get(in, code) ||
        !gstored::get(in, value1) || !gstored::get(in, value2) || !gstored::get(in, count))
        return;
    // Each string takes at least its 4-byte length.
    if (!gstored::fits(in, count, 4))
        return;
    // Strings collect in a local list, so a failed read returns before this class's fields change.
    // The GObject part has already been restored by then.
    StringList strings;
    strings.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        RWCString s;
        if (!gstored::get(in, s))
            return;
        strings.append(s);
    }
    secondVersion_ = second;
    firstVersion_ = first;
    code_ = code;
    firstValue_ = value1;
    secondValue_ = value2;
    strings_ = std::move(strings);
}

GSTORED_FORM_DEFINE(GPMDVersionInfo)

int GPMDVersionInfo::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // The id test also rejects a subclass with its own id, which the cast below would let through.
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GPMDVersionInfo*>(other);
    if (!o || o->firstVersion_ != firstVersion_ || o->secondVersion_ != secondVersion_ || o->code_ != code_ ||
        o->firstValue_ != firstValue_ || o->secondValue_ != secondValue_)
        return 0;
    return o->strings_ == strings_ ? 1 : 0;
}
