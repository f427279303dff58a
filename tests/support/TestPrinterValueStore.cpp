#include "TestPrinterValueStore.h"

#include "GOSFactory.h"
#include "GStringConversion.h"

#include <charconv>

namespace drvtest {

TestPrinterValueStore::~TestPrinterValueStore() = default;

RWWString TestPrinterValueStore::numberName(std::uint32_t number)
{
    char text[16];
    auto end = std::to_chars(text, text + sizeof text, number).ptr;
    RWWString wide;
    toWideString(RWCString(text, static_cast<std::size_t>(end - text)), wide);
    return wide;
}

int TestPrinterValueStore::setDword(const RWWString& name, std::uint32_t value)
{
    return factory_.setPrinterDword(instance_, name, value);
}

int TestPrinterValueStore::setString(const RWWString& name, const RWWString& value)
{
    return factory_.setPrinterString(instance_, name, value);
}

int TestPrinterValueStore::setBinary(const RWWString& name, const void* data, std::uint32_t size)
{
    return factory_.setPrinterBinary(instance_, name, data, size);
}

int TestPrinterValueStore::storeObject(const RWWString& name, const GObject* object)
{
    return factory_.storeObject(instance_, name, object);
}

int TestPrinterValueStore::storeObject(const std::uint32_t& number, const GObject* object)
{
    return factory_.storeObject(instance_, numberName(number), object);
}

std::uint32_t TestPrinterValueStore::dword(const RWWString& name, std::uint32_t defaultValue)
{
    return factory_.printerDword(instance_, name, defaultValue);
}

RWWString TestPrinterValueStore::string(const RWWString& name, const RWWString& defaultValue)
{
    return factory_.printerString(instance_, name, defaultValue);
}

int TestPrinterValueStore::binary(const RWWString& name, void* buffer, std::uint32_t size,
                                  std::uint32_t& sizeOut)
{
    return factory_.printerBinary(instance_, name, buffer, size, sizeOut);
}

GObject* TestPrinterValueStore::restoreObject(const RWWString& name)
{
    return factory_.restoreObject(instance_, name);
}

GObject* TestPrinterValueStore::restoreObject(const std::uint32_t& number)
{
    return factory_.restoreObject(instance_, numberName(number));
}

} // namespace drvtest
