/*
 * Puts a class into the factory while its registration object is constructed and takes it out when
 * that object is destroyed, using the static add and remove that also serve registration on
 * demand.
 */
#include "GClassRegistration.h"

#include "RWFile.h"
#include "RWvistream.h"

// The name pointer is kept, not copied, and the destructor reads it again, so the string must
// outlive this object.
GClassRegistration::GClassRegistration(RWuserCreator creator, RWClassID id, const char* name)
    : id_(id), name_(name)
{
    add(creator, id, name);
}

GClassRegistration::~GClassRegistration()
{
    remove(id_, name_);
}

void GClassRegistration::add(RWuserCreator creator, RWClassID id, const char* name)
{
    rwAddToFactory(creator, id, RWStringID(name));
}

void GClassRegistration::remove(RWClassID id, const char* name)
{
    RWStringID stringId(name);
    // Two classes may share an id; only the one that holds it removes it.
    if (rwNameOfClassId(id) == stringId)
        rwRemoveFromFactory(id);
    rwRemoveFromFactory(stringId);
}

GObject* GClassRegistration::restoreOwned(RWvistream& s)
{
    return GObject::restoreChild(s, GObject::Holding::owned);
}

GObject* GClassRegistration::restoreOwned(RWFile& f)
{
    return GObject::restoreChild(f, GObject::Holding::owned);
}
