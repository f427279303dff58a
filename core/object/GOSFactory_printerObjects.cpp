/*
 * Stores an object under a printer value's name and reads it back. Storing streams the object into
 * a temporary block and hands on only the bytes written; restoring asks for the value's size,
 * reads the value into a block and rebuilds the object from it. Both directions must use the same
 * stream format.
 */
#include "GOSFactory.h"

#include "GInputStreamHolder.h"
#include "GObject.h"
#include "GOutputStreamHolder.h"
#include "RWCollectable.h"

#include <limits>
#include <memory>

namespace {

constexpr int portableFormat = 0;
constexpr int storeAttempts = 3;

// Gives a block from GOSFactory::allocate back on every path.
class FactoryBlock {
public:
    FactoryBlock(GOSFactory& factory, std::size_t size) : factory_(factory), block_(factory.allocate(size)) {}
    ~FactoryBlock() { factory_.deallocate(block_); }
    FactoryBlock(const FactoryBlock&) = delete;
    FactoryBlock& operator=(const FactoryBlock&) = delete;
    void* get() const noexcept { return block_; }

private:
    GOSFactory& factory_;
    void* block_;
};

} // namespace

int GOSFactory::deletePrinterValue(GDriverInstance*, const RWWString&)
{
    return 0;
}

int GOSFactory::storeObject(GDriverInstance* instance, const RWWString& name, const GObject* object)
{
    if (!object)
        return 0;
    const std::uint64_t storeSize = object->binaryStoreSize();
    // Kept in 64 bits so that neither the sum nor the doubling wraps: a binary size of 100 gives
    // tries of 150, 300 and 600 bytes.
    std::uint64_t length = storeSize + storeSize / 2;

    // The portable form is text, so it can be several times the binary
    // size; each overflow doubles the buffer: 1.5, 3 and 6 times.
    for (int attempt = 0; attempt < storeAttempts; ++attempt, length *= 2) {
        if (length > std::numeric_limits<std::uint32_t>::max())
            return 0;
        FactoryBlock buffer(*this, static_cast<std::size_t>(length));
        if (!buffer.get())
            return 0;
        // Declared after the buffer, so the stream is gone before its memory is given back.
        std::unique_ptr<GOutputStreamHolder> holder(
            openOutputStream(buffer.get(), static_cast<std::size_t>(length), portableFormat));
        if (!holder || !holder->stream() || !holder->stream()->good())
            return 0;

        RWvostream& stream = *holder->stream();
        const std::int64_t start = holder->position();
        stream << static_cast<const RWCollectable*>(object);
        stream.flush();
        const std::int64_t end = holder->position();
        // Any stream failure counts as an overflow and leads to the next, larger try.
        if (stream.good() && start >= 0 && end >= start)
            return setPrinterBinary(instance, name, buffer.get(), static_cast<std::uint32_t>(end - start));
    }
    return 0;
}

GObject* GOSFactory::restoreObject(GDriverInstance* instance, const RWWString& name)
{
    std::uint32_t size = 0;
    // With no buffer this call only asks for the size; an empty value restores nothing.
    if (printerBinary(instance, name, nullptr, 0, size) != 1 || size == 0)
        return nullptr;

    FactoryBlock buffer(*this, size);
    if (!buffer.get())
        return nullptr;
    std::uint32_t bytesRead = 0;
    // The second call's count bounds the stream, so it must not exceed the block.
    if (printerBinary(instance, name, buffer.get(), size, bytesRead) != 1 || bytesRead > size)
        return nullptr;

    std::unique_ptr<GInputStreamHolder> holder(openInputStream(buffer.get(), bytesRead, portableFormat));
    if (!holder || !holder->stream() || !holder->stream()->good())
        return nullptr;
    // The caller owns the object returned.
    return GObject::restoreChild(*holder->stream(), GObject::Holding::owned);
}
