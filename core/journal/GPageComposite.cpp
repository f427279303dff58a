#include "GPageComposite.h"

#include "CommandChildren.h"
#include "GStoredFields.h"
#include "RWCollectable.h"

GOBJECT_DEFINE(GPageComposite)

namespace {

bool admitted(const GObject* object)
{
    if (!object || !object->isKindOf(GClassId::GCommand) || object->isKindOf(GClassId::GDocumentCommand))
        return false;
    const RWClassID id = object->isA();
    return id != GClassId::GPageStart && id != GClassId::GPageEnd;
}

} // namespace

GPageComposite::GPageComposite() = default;

GPageComposite::GPageComposite(const std::uint32_t& key) : GPageCommand(key) {}

GPageComposite::GPageComposite(GObject* state, const std::uint32_t& key) : GPageCommand(state, key) {}

GPageComposite::GPageComposite(const GPageComposite& other) = default;

GPageComposite& GPageComposite::operator=(const GPageComposite& other)
{
    if (this != &other) {
        GPageCommand::operator=(other);
        children_ = other.children_;
    }
    return *this;
}

GPageComposite::~GPageComposite() = default;

std::uint32_t GPageComposite::binaryStoreSize() const
{
    return GPageCommand::binaryStoreSize() + 4 + children_.recursiveStoreSize();
}

void GPageComposite::saveGuts(RWvostream& s) const
{
    GPageCommand::saveGuts(s);
    gstored::put(s, version());
    children_.recursiveSaveOn(s);
}

void GPageComposite::saveGuts(RWFile& f) const
{
    GPageCommand::saveGuts(f);
    gstored::put(f, version());
    children_.recursiveSaveOn(f);
}

template <typename In> void GPageComposite::restoreParts(In& in)
{
    GPageCommand::restoreGuts(in);
    if (!restoreVersion(in, version()))
        return;
    RWCollectable::recursiveRestoreFrom(in, &children_);
    cmdchildren::dropRefused(children_, admitted);
}

void GPageComposite::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GPageComposite::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GPageComposite::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GPageComposite*>(other);
    if (!o || other->isA() != isA() || !GPageCommand::equalTo(other))
        return 0;
    return children_.equalTo(&o->children_);
}

void GPageComposite::append(GObject* object)
{
    if (!object || object == this)
        return;
    if (!admitted(object)) {
        cmdchildren::letGo(object);
        return;
    }
    children_.append(object);
}

GObject* GPageComposite::remove(const GObject* object)
{
    return children_.remove(object);
}

GObject* GPageComposite::removeByKey(const std::uint32_t& key)
{
    return children_.removeByKey(key);
}

GObject* GPageComposite::removeByClassId(const RWClassID& id)
{
    return children_.removeByClassId(id);
}

int GPageComposite::replaceByKey(const std::uint32_t& key, const GObject* replacement)
{
    return children_.replaceByKey(key, replacement);
}

int GPageComposite::replaceByClassId(const RWClassID& id, const GObject* replacement)
{
    return children_.replaceByClassId(id, replacement);
}

int GPageComposite::replace(const GObject* old, const GObject* replacement)
{
    return children_.replace(old, replacement);
}

int GPageComposite::replaceByKind(const RWClassID& id, const GObject* replacement)
{
    return children_.replaceByKind(id, replacement);
}

GObject* GPageComposite::findByKey(const std::uint32_t& key) const
{
    return children_.findByKey(key);
}

GObject* GPageComposite::findByClassId(const RWClassID& id) const
{
    return children_.findByClassId(id);
}

GObject* GPageComposite::find(const GObject* object) const
{
    return children_.find(object);
}

GObject* GPageComposite::isComposite() const
{
    return const_cast<MPersistentComposite*>(&children_);
}

int GPageComposite::entries() const
{
    return children_.entries();
}

int GPageComposite::treeSize() const
{
    return children_.treeSize();
}

GObjectIterator* GPageComposite::newIterator() const
{
    return children_.newIterator();
}

void GPageComposite::ownData()
{
    cmdchildren::ownData(children_);
}

std::int16_t GPageComposite::accept(GPeripheral*)
{
    return 0;
}
