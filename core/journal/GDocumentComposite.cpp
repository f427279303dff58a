#include "GDocumentComposite.h"

#include "CommandChildren.h"
#include "GStoredFields.h"
#include "RWCollectable.h"

GOBJECT_DEFINE(GDocumentComposite)

namespace {

bool admitted(const GObject* object)
{
    if (!object || !object->isKindOf(GClassId::GCommand))
        return false;
    const RWClassID id = object->isA();
    return id != GClassId::GDocumentStart && id != GClassId::GDocumentEnd &&
           id != GClassId::GManualDuplexFirstHalf;
}

} // namespace

GDocumentComposite::GDocumentComposite() = default;

GDocumentComposite::GDocumentComposite(const std::uint32_t& key) : GDocumentCommand(key) {}

GDocumentComposite::GDocumentComposite(GObject* state, const std::uint32_t& key)
    : GDocumentCommand(state, key)
{
}

GDocumentComposite::GDocumentComposite(const GDocumentComposite& other) = default;

GDocumentComposite& GDocumentComposite::operator=(const GDocumentComposite& other)
{
    if (this != &other) {
        GDocumentCommand::operator=(other);
        children_ = other.children_;
    }
    return *this;
}

GDocumentComposite::~GDocumentComposite() = default;

std::uint32_t GDocumentComposite::binaryStoreSize() const
{
    return GDocumentCommand::binaryStoreSize() + 4 + children_.recursiveStoreSize();
}

void GDocumentComposite::saveGuts(RWvostream& s) const
{
    GDocumentCommand::saveGuts(s);
    gstored::put(s, version());
    children_.recursiveSaveOn(s);
}

void GDocumentComposite::saveGuts(RWFile& f) const
{
    GDocumentCommand::saveGuts(f);
    gstored::put(f, version());
    children_.recursiveSaveOn(f);
}

template <typename In> void GDocumentComposite::restoreParts(In& in)
{
    GDocumentCommand::restoreGuts(in);
    if (!restoreVersion(in, version()))
        return;
    RWCollectable::recursiveRestoreFrom(in, &children_);
    cmdchildren::dropRefused(children_, admitted);
}

void GDocumentComposite::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GDocumentComposite::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GDocumentComposite::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GDocumentComposite*>(other);
    if (!o || other->isA() != isA() || !GDocumentCommand::equalTo(other))
        return 0;
    return children_.equalTo(&o->children_);
}

void GDocumentComposite::append(GObject* object)
{
    if (!object || object == this)
        return;
    if (!admitted(object)) {
        cmdchildren::letGo(object);
        return;
    }
    children_.append(object);
}

GObject* GDocumentComposite::remove(const GObject* object)
{
    return children_.remove(object);
}

GObject* GDocumentComposite::removeByKey(const std::uint32_t& key)
{
    return children_.removeByKey(key);
}

GObject* GDocumentComposite::removeByClassId(const RWClassID& id)
{
    return children_.removeByClassId(id);
}

int GDocumentComposite::replaceByKey(const std::uint32_t& key, const GObject* replacement)
{
    return children_.replaceByKey(key, replacement);
}

int GDocumentComposite::replaceByClassId(const RWClassID& id, const GObject* replacement)
{
    return children_.replaceByClassId(id, replacement);
}

int GDocumentComposite::replace(const GObject* old, const GObject* replacement)
{
    return children_.replace(old, replacement);
}

int GDocumentComposite::replaceByKind(const RWClassID& id, const GObject* replacement)
{
    return children_.replaceByKind(id, replacement);
}

void GDocumentComposite::clear()
{
    children_.clear();
}

GObject* GDocumentComposite::findByKey(const std::uint32_t& key) const
{
    return children_.findByKey(key);
}

GObject* GDocumentComposite::findByClassId(const RWClassID& id) const
{
    return children_.findByClassId(id);
}

GObject* GDocumentComposite::find(const GObject* object) const
{
    return children_.find(object);
}

GObject* GDocumentComposite::findByKind(const RWClassID& id) const
{
    return children_.findByKind(id);
}

GObject* GDocumentComposite::collectByClassId(const RWClassID& id, GObject* target) const
{
    return children_.collectByClassId(id, target);
}

GObject* GDocumentComposite::collectByKey(const std::uint32_t& key, GObject* target) const
{
    return children_.collectByKey(key, target);
}

GObject* GDocumentComposite::collectByKind(const RWClassID& id, GObject* target) const
{
    return children_.collectByKind(id, target);
}

GObject* GDocumentComposite::selectByKey(const std::uint32_t& key) const
{
    return children_.selectByKey(key);
}

GObject* GDocumentComposite::selectByClassId(const RWClassID& id) const
{
    return children_.selectByClassId(id);
}

GObject* GDocumentComposite::selectByKind(const RWClassID& id) const
{
    return children_.selectByKind(id);
}

GObject* GDocumentComposite::isComposite() const
{
    return const_cast<MPersistentComposite*>(&children_);
}

int GDocumentComposite::entries() const
{
    return children_.entries();
}

int GDocumentComposite::treeSize() const
{
    return children_.treeSize();
}

GObjectIterator* GDocumentComposite::newIterator() const
{
    return children_.newIterator();
}

void GDocumentComposite::ownData()
{
    cmdchildren::ownData(children_);
}

std::int16_t GDocumentComposite::accept(GPeripheral*)
{
    return 0;
}
