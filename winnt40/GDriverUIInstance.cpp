#include "GDriverUIInstance.h"

#include "GAttributeComposite.h"
#include "GOSFactory.h"
#include "GPrinterDataStore.h"

#include <memory>

GDriverUIInstance::GDriverUIInstance() = default;

GDriverUIInstance::~GDriverUIInstance() = default;

std::int32_t GDriverUIInstance::makeDevMode(const DEVMODEW*)
{
    return 0;
}

std::int32_t GDriverUIInstance::commitSettings(GAttributeComposite*, std::int32_t)
{
    return 0;
}

GAttributeComposite* GDriverUIInstance::restoreObject(std::uint32_t number)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return nullptr;
    std::unique_ptr<GObject> object(factory->restoreObject(this, GPrinterDataStore::numberName(number)));
    if (!object || !object->isKindOf(GClassId::GAttributeComposite))
        return nullptr;
    return static_cast<GAttributeComposite*>(object.release());
}

std::int32_t GDriverUIInstance::storeObject(const GObject* object)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory || !object)
        return 0;
    return factory->storeObject(this, GPrinterDataStore::numberName(object->key()), object);
}

void GDriverUIInstance::loadInstalledOptions(GAttributeComposite*) {}

