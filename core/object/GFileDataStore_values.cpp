// The value-store operations: each value becomes one persistable record
// under its key.
#include "GFileDataStore.h"

#include "GBinaryData.h"
#include "GPersistableULong.h"
#include "RWByteOrder.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A byte block's record must stay countable in 32 bits, header included.
constexpr std::uint32_t maxBinaryBytes = 0xFFFFFFFFu - 64;

} // namespace

int GFileDataStore::setDword(const RWWString& name, std::uint32_t value)
{
    const GPersistableULong record(value);
    return storeAt(nameKey(name), &record);
}

int GFileDataStore::setString(const RWWString& name, const RWWString& value)
{
    // The largest length let through is 2147483614 units, which needs 4294967230 bytes with its
    // null unit, one below maxBinaryBytes. Testing first keeps the size arithmetic below within 32
    // bits. An overlong value never reaches storeAt, so the closed state has to be reported here.
    if (value.length() > (maxBinaryBytes - 2) / 2)
        return fail(isOpen() ? Status::tooLarge : Status::closed);
    // UTF-16LE code units and one null unit.
    std::vector<std::uint8_t> bytes(value.length() * 2 + 2, 0);
    for (std::size_t i = 0; i < value.length(); ++i) {
        // Splitting each unit by value fixes the low byte first on any host: 0x20AC is stored as
        // AC 20.
        bytes[2 * i] = static_cast<std::uint8_t>(value(i) & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(value(i) >> 8);
    }
    // The record points into the vector, which must therefore stay alive and unresized until
    // storeAt returns.
    const GBinaryData record(bytes.data(), rwbytes::clampTo<std::uint32_t>(bytes.size()), 0, 0u);
    return storeAt(nameKey(name), &record);
}

int GFileDataStore::setBinary(const RWWString& name, const void* data, std::uint32_t size)
{
    if (!isOpen())
        return fail(Status::closed);
    // Null data with size 0 passes and is stored as an empty block, which is a value and not a
    // missing key.
    if (!data && size != 0)
        return fail(Status::writeFailed);
    if (size > maxBinaryBytes)
        return fail(Status::tooLarge);
    // The record only borrows the bytes (owns 0) and storing only reads them.
    const GBinaryData record(static_cast<std::uint8_t*>(const_cast<void*>(data)), size, 0, 0u);
    return storeAt(nameKey(name), &record);
}

int GFileDataStore::storeObject(const RWWString& name, const GObject* object)
{
    return storeAt(nameKey(name), object);
}

int GFileDataStore::storeObject(const std::uint32_t& number, const GObject* object)
{
    return storeAt(numberKey(number), object);
}

std::uint32_t GFileDataStore::dword(const RWWString& name, std::uint32_t defaultValue)
{
    const std::unique_ptr<GObject> object(fetchAt(nameKey(name)));
    if (!object)
        return defaultValue;
    // The class id must match exactly before the static_cast below, because any kind of object can
    // sit under a name.
    if (object->isA() != GPersistableULong::classIsA()) {
        fail(Status::wrongKind);
        return defaultValue;
    }
    return static_cast<const GPersistableULong&>(*object).value();
}

RWWString GFileDataStore::string(const RWWString& name, const RWWString& defaultValue)
{
    const std::unique_ptr<GObject> object(fetchAt(nameKey(name)));
    if (!object)
        return defaultValue;
    if (object->isA() != GBinaryData::classIsA()) {
        fail(Status::wrongKind);
        return defaultValue;
    }
    // Any byte block can sit under the name: read no further than its own
    // length, whether or not it ends in a null unit.
    const auto& block = static_cast<const GBinaryData&>(*object);
    const std::uint8_t* bytes = block.data();
    // Halving drops an odd last byte, so 5 bytes give 2 units; a record without data gives 0 units
    // and an empty text, not the default.
    const std::size_t units = bytes ? block.length() / 2 : 0;
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) {
        const auto unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (unit == u'\0')
            break;
        text.push_back(unit);
    }
    return RWWString(std::move(text));
}

int GFileDataStore::binary(const RWWString& name, void* buffer, std::uint32_t size, std::uint32_t& sizeOut)
{
    sizeOut = 0;
    const std::unique_ptr<GObject> object(fetchAt(nameKey(name)));
    if (!object)
        return 0;
    if (object->isA() != GBinaryData::classIsA())
        return fail(Status::wrongKind);
    const auto& block = static_cast<const GBinaryData&>(*object);
    const std::uint32_t length = block.data() ? block.length() : 0;
    // Set before the buffer tests, so a refused caller still learns the size: a 10-byte value with
    // a 4-byte buffer returns 0 with sizeOut 10.
    sizeOut = length;
    if (!buffer || size == 0)
        return 1;
    if (size < length)
        return fail(Status::bufferTooSmall);
    // An empty record may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (length != 0)
        std::memcpy(buffer, block.data(), length);
    return 1;
}

GObject* GFileDataStore::restoreObject(const RWWString& name)
{
    return fetchAt(nameKey(name));
}

GObject* GFileDataStore::restoreObject(const std::uint32_t& number)
{
    // The object comes back whatever its class, so the caller checks isA before casting, and
    // deletes it.
    return fetchAt(numberKey(number));
}
