/*
 * Passes reads and writes of one printer's values to the platform services, adding the driver
 * instance to each call. The platform pointer is fixed at construction and tested before each use,
 * because the factory may have had none to give. Number-keyed calls turn the number into text and
 * then take the same path as named ones.
 */
#include "GPrinterDataStore.h"

#include "GOSFactory.h"
#include "GStringConversion.h"
#include "RWCString.h"

#include <cstdio>

GPrinterDataStore::GPrinterDataStore(GDriverInstance* instance)
    : instance_(instance), platform_(GOSFactory::instance())
{
}

GPrinterDataStore::GPrinterDataStore(GOSFactory& platform, GDriverInstance* instance)
    : instance_(instance), platform_(&platform)
{
}

GPrinterDataStore::~GPrinterDataStore() = default;

RWWString GPrinterDataStore::numberName(std::uint32_t number)
{
    char text[100];
    // The cast matches %lu, since unsigned long differs in width between platforms. The largest
    // value, 4294967295, has ten digits, so the text always fits.
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(number));
    RWWString wide;
    toWideString(RWCString(text), wide);
    return wide;
}

// Without platform services there is nothing to store into: every
// operation fails the way a missing value does.

int GPrinterDataStore::setDword(const RWWString& name, std::uint32_t value)
{
    return platform_ != nullptr ? platform_->setPrinterDword(instance_, name, value) : 0;
}

int GPrinterDataStore::setString(const RWWString& name, const RWWString& value)
{
    return platform_ != nullptr ? platform_->setPrinterString(instance_, name, value) : 0;
}

int GPrinterDataStore::setBinary(const RWWString& name, const void* data, std::uint32_t size)
{
    return platform_ != nullptr ? platform_->setPrinterBinary(instance_, name, data, size) : 0;
}

int GPrinterDataStore::storeObject(const RWWString& name, const GObject* object)
{
    return platform_ != nullptr ? platform_->storeObject(instance_, name, object) : 0;
}

int GPrinterDataStore::storeObject(const std::uint32_t& number, const GObject* object)
{
    // Number 42 and the name "42" reach the same stored value, so a caller mixing both forms must
    // keep them from colliding.
    return storeObject(numberName(number), object);
}

std::uint32_t GPrinterDataStore::dword(const RWWString& name, std::uint32_t defaultValue)
{
    // Without a platform the caller's default comes back, just as if the value were not stored.
    return platform_ != nullptr ? platform_->printerDword(instance_, name, defaultValue) : defaultValue;
}

RWWString GPrinterDataStore::string(const RWWString& name, const RWWString& defaultValue)
{
    return platform_ != nullptr ? platform_->printerString(instance_, name, defaultValue) : defaultValue;
}

int GPrinterDataStore::binary(const RWWString& name, void* buffer, std::uint32_t size, std::uint32_t& sizeOut)
{
    // Without a platform neither buffer nor sizeOut is written, so the caller must check the
    // result before using them.
    return platform_ != nullptr ? platform_->printerBinary(instance_, name, buffer, size, sizeOut) : 0;
}

GObject* GPrinterDataStore::restoreObject(const RWWString& name)
{
    return platform_ != nullptr ? platform_->restoreObject(instance_, name) : nullptr;
}

GObject* GPrinterDataStore::restoreObject(const std::uint32_t& number)
{
    return restoreObject(numberName(number));
}
