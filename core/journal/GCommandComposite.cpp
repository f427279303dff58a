#include "GCommandComposite.h"

#include "CommandChildren.h"
#include "GStoredFields.h"
#include "RWCollectable.h"

GOBJECT_DEFINE(GCommandComposite)

namespace {

bool isCommandObject(const GObject* object)
{
    return object && object->isKindOf(GClassId::GCommand);
}

} // namespace

GCommandComposite::GCommandComposite() = default;

GCommandComposite::GCommandComposite(const std::uint32_t& key) : GCommand(key) {}

GCommandComposite::GCommandComposite(GObject* state, const std::uint32_t& key) : GCommand(state, key) {}

GCommandComposite::GCommandComposite(const GCommandComposite& other) = default;

GCommandComposite& GCommandComposite::operator=(const GCommandComposite& other)
{
    if (this != &other) {
        GCommand::operator=(other);
        children_ = other.children_;
        modified_ = other.modified_;
    }
    return *this;
}

GCommandComposite::~GCommandComposite() = default;

std::uint32_t GCommandComposite::binaryStoreSize() const
{
    return GCommand::binaryStoreSize() + 4 + children_.recursiveStoreSize();
}

void GCommandComposite::saveGuts(RWvostream& s) const
{
    GCommand::saveGuts(s);
    gstored::put(s, version());
    children_.recursiveSaveOn(s);
}

void GCommandComposite::saveGuts(RWFile& f) const
{
    GCommand::saveGuts(f);
    gstored::put(f, version());
    children_.recursiveSaveOn(f);
}

template <typename In> void GCommandComposite::restoreParts(In& in)
{
    GCommand::restoreGuts(in);
    if (!restoreVersion(in, version()))
        return;
    RWCollectable::recursiveRestoreFrom(in, &children_);
    cmdchildren::dropRefused(children_, isCommandObject);
    modified_ = 0;
}

void GCommandComposite::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GCommandComposite::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GCommandComposite::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GCommandComposite*>(other);
    if (!o || other->isA() != isA() || !GCommand::equalTo(other))
        return 0;
    return children_.equalTo(&o->children_);
}

void GCommandComposite::append(GObject* object)
{
    if (!object || object == this)
        return;
    if (!isCommandObject(object)) {
        cmdchildren::letGo(object);
        return;
    }
    children_.append(object);
    modified_ = 1;
}

void GCommandComposite::prepend(GObject* object)
{
    if (!object || object == this)
        return;
    if (!isCommandObject(object)) {
        cmdchildren::letGo(object);
        return;
    }
    children_.prepend(object);
    modified_ = 1;
}

GObject* GCommandComposite::remove(const GObject* object)
{
    GObject* r = children_.remove(object);
    if (r)
        modified_ = 1;
    return r;
}

GObject* GCommandComposite::removeByKey(const std::uint32_t& key)
{
    GObject* r = children_.removeByKey(key);
    if (r)
        modified_ = 1;
    return r;
}

GObject* GCommandComposite::removeByClassId(const RWClassID& id)
{
    GObject* r = children_.removeByClassId(id);
    if (r)
        modified_ = 1;
    return r;
}

int GCommandComposite::replaceByKey(const std::uint32_t& key, const GObject* replacement)
{
    int r = children_.replaceByKey(key, replacement);
    if (r)
        modified_ = 1;
    return r;
}

int GCommandComposite::replaceByClassId(const RWClassID& id, const GObject* replacement)
{
    int r = children_.replaceByClassId(id, replacement);
    if (r)
        modified_ = 1;
    return r;
}

int GCommandComposite::replace(const GObject* old, const GObject* replacement)
{
    int r = children_.replace(old, replacement);
    if (r)
        modified_ = 1;
    return r;
}

int GCommandComposite::replaceByKind(const RWClassID& id, const GObject* replacement)
{
    int r = children_.replaceByKind(id, replacement);
    if (r)
        modified_ = 1;
    return r;
}

GObject* GCommandComposite::findByKey(const std::uint32_t& key) const
{
    return children_.findByKey(key);
}

GObject* GCommandComposite::findByClassId(const RWClassID& id) const
{
    return children_.findByClassId(id);
}

GObject* GCommandComposite::find(const GObject* object) const
{
    return children_.find(object);
}

GObject* GCommandComposite::findByKind(const RWClassID& id) const
{
    return children_.findByKind(id);
}

GObject* GCommandComposite::collectByClassId(const RWClassID& id, GObject* target) const
{
    return children_.collectByClassId(id, target);
}

GObject* GCommandComposite::collectByKey(const std::uint32_t& key, GObject* target) const
{
    return children_.collectByKey(key, target);
}

GObject* GCommandComposite::collectByKind(const RWClassID& id, GObject* target) const
{
    return children_.collectByKind(id, target);
}

GObject* GCommandComposite::selectByKey(const std::uint32_t& key) const
{
    return children_.selectByKey(key);
}

GObject* GCommandComposite::selectByClassId(const RWClassID& id) const
{
    return children_.selectByClassId(id);
}

GObject* GCommandComposite::selectByKind(const RWClassID& id) const
{
    return children_.selectByKind(id);
}

GObject* GCommandComposite::isComposite() const
{
    return const_cast<MPersistentComposite*>(&children_);
}

int GCommandComposite::entries() const
{
    return children_.entries();
}

int GCommandComposite::treeSize() const
{
    return children_.treeSize();
}

GObjectIterator* GCommandComposite::newIterator() const
{
    return children_.newIterator();
}

void GCommandComposite::ownData()
{
    cmdchildren::ownData(children_);
}

std::int16_t GCommandComposite::accept(GPeripheral*)
{
    return 0;
}
