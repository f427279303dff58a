#include "GCommandCompositeOnDisk.h"

#include "GCommandCompositeOnDiskIterator.h"
#include "GDriverServer.h"
#include "GFontDatabase.h"
#include "GOSFactory.h"
#include "GPageLock.h"
#include "GRenderSession.h"
#include "GStoredFields.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"

#include <cstdlib>
#include <unistd.h>

GOBJECT_DEFINE(GCommandCompositeOnDisk)

// Shared by the copies of a page: the last one removes the companion file.
struct GCommandCompositeOnDisk::CompanionFile {
    std::string extension;
};

namespace {

const GStringAttribute* stringAt(const GObject* state, std::uint32_t key)
{
    return state ? dynamic_cast<const GStringAttribute*>(state->findByKey(key)) : nullptr;
}

// The hex handle of 408: digits up to the first non-digit, cut to 32 bits.
std::uint32_t parseHandle(const RWCString& text)
{
    return static_cast<std::uint32_t>(std::strtoul(text.data(), nullptr, 16));
}

// Loads the page's font-state file into the database of the session named
// by the page's state. 0 when it loaded or had nothing to do; the error
// code when the file exists but did not load.
std::uint16_t reloadFontState(const GObject* state)
{
    const GStringAttribute* file = stringAt(state, GCommandCompositeOnDisk::fontStateFileKey);
    const GStringAttribute* handle = stringAt(state, GCommandCompositeOnDisk::sessionHandleKey);
    if (!file || !handle || file->value().isNull() || handle->value().isNull())
        return 0;
    GDriverServer* server = GDriverServer::instance();
    if (!server)
        return 0;
    GRenderSession* session = server->renderSession(static_cast<std::int32_t>(parseHandle(handle->value())));
    GFontDatabase* database = session ? session->fontDatabase() : nullptr;
    if (!database)
        return 0;
    RWWString path;
    toWideString(file->value(), path);
    GPageLock::Scope lock;
    if (database->loadFromFile(path) == 1)
        return 0;
    GOSFactory* platform = GOSFactory::instance();
    const bool exists =
        platform ? platform->fileExists(path) != 0 : ::access(file->value().data(), F_OK) == 0;
    return exists ? GCommandCompositeOnDisk::fontStateError : 0;
}

} // namespace

GCommandCompositeOnDisk::GCommandCompositeOnDisk() = default;

GCommandCompositeOnDisk::GCommandCompositeOnDisk(const RWWString& file, std::int32_t temporary,
                                                 const std::uint32_t& key)
    : GCommand(key), handle_(file, temporary, 0u)
{
}

GCommandCompositeOnDisk::GCommandCompositeOnDisk(const RWWString& file, GObject* state,
                                                 std::int32_t temporary, const std::uint32_t& key)
    : GCommand(state, key), handle_(file, temporary, 0u)
{
}

GCommandCompositeOnDisk::GCommandCompositeOnDisk(const GCommandCompositeOnDisk& other)
    : GCommand(other), handle_(other.handle_), companion_(other.companion_),
      restoredState_(other.restoredState_)
{
}

GCommandCompositeOnDisk& GCommandCompositeOnDisk::operator=(const GCommandCompositeOnDisk& other)
{
    if (this != &other) {
        GCommand::operator=(other);
        handle_ = other.handle_;
        companion_ = other.companion_;
        restoredState_ = other.restoredState_;
    }
    return *this;
}

GCommandCompositeOnDisk::~GCommandCompositeOnDisk()
{
    if (companion_ && companion_.use_count() == 1) {
        const std::string path = companionFile();
        if (!path.empty())
            (void)::unlink(path.c_str());
    }
}

std::uint32_t GCommandCompositeOnDisk::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    return GCommand::binaryStoreSize() + 4 + handle_.recursiveStoreSize();
}

void GCommandCompositeOnDisk::saveGuts(RWvostream& s) const
{
    GCommand::saveGuts(s);
    gstored::put(s, version());
    handle_.recursiveSaveOn(s);
}

void GCommandCompositeOnDisk::saveGuts(RWFile& f) const
{
    GCommand::saveGuts(f);
    gstored::put(f, version());
    handle_.recursiveSaveOn(f);
}

template <typename In> void GCommandCompositeOnDisk::restoreParts(In& in)
{
    GCommand::restoreGuts(in);
    restoredState_ = true;
    if (!acceptVersion(in, version(), OnFailedRead::refuse)) {
        handle_ = MPersistentCompositeOnDisk();
        return;
    }
    RWCollectable::recursiveRestoreFrom(in, &handle_);
}

void GCommandCompositeOnDisk::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GCommandCompositeOnDisk::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GCommandCompositeOnDisk::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GCommandCompositeOnDisk*>(other);
    if (!o || other->isA() != isA() || !GCommand::equalTo(other))
        return 0;
    return handle_.equalTo(&o->handle_);
}

void GCommandCompositeOnDisk::appendRef(const GCountedPtr& ref)
{
    const GObject* object = ref.get();
    if (!object || !object->isKindOf(GClassId::GCommand))
        return;
    handle_.appendRef(ref);
}

GCountedPtr GCommandCompositeOnDisk::extract(const GObject* object)
{
    return handle_.extract(object);
}

GCountedPtr GCommandCompositeOnDisk::extractByKey(const std::uint32_t& key)
{
    return handle_.extractByKey(key);
}

GCountedPtr GCommandCompositeOnDisk::extractByClassId(const RWClassID& id)
{
    return handle_.extractByClassId(id);
}

int GCommandCompositeOnDisk::replaceStoredByKey(const std::uint32_t& key, const GObject* replacement)
{
    return handle_.replaceStoredByKey(key, replacement);
}

int GCommandCompositeOnDisk::replaceStoredByClassId(const RWClassID& id, const GObject* replacement)
{
    return handle_.replaceStoredByClassId(id, replacement);
}

int GCommandCompositeOnDisk::replaceStored(const GObject* old, const GObject* replacement)
{
    return handle_.replaceStored(old, replacement);
}

GCountedPtr GCommandCompositeOnDisk::fetchByKey(const std::uint32_t& key) const
{
    return handle_.fetchByKey(key);
}

GCountedPtr GCommandCompositeOnDisk::fetchByClassId(const RWClassID& id) const
{
    return handle_.fetchByClassId(id);
}

GCountedPtr GCommandCompositeOnDisk::fetch(const GObject* object) const
{
    return handle_.fetch(object);
}

GObject* GCommandCompositeOnDisk::isComposite() const
{
    return &handle_;
}

int GCommandCompositeOnDisk::entries() const
{
    return handle_.entries();
}

int GCommandCompositeOnDisk::treeSize() const
{
    return handle_.treeSize();
}

GObjectIterator* GCommandCompositeOnDisk::newIterator() const
{
    const std::uint16_t error = restoredState_ ? 0 : reloadFontState(state());
    if (handle_.state() != MPersistentCompositeOnDisk::attached)
        handle_.attach(handle_.name());
    if (error != 0)
        return new GCommandCompositeOnDiskIterator(error, &handle_);
    return new GCommandCompositeOnDiskIterator(handle_, &handle_);
}

void GCommandCompositeOnDisk::setState(GObject* state)
{
    restoredState_ = false;
    GCommand::setState(state);
}

void GCommandCompositeOnDisk::assignState(GCountedPtr& state)
{
    (void)handle_.extractByKey(storedStateKey);
    if (!state)
        return;
    state->setKey(storedStateKey);
    handle_.appendRef(state);
}

GCountedPtr GCommandCompositeOnDisk::getState() const
{
    return handle_.extractByKey(storedStateKey);
}

GCountedPtr GCommandCompositeOnDisk::fetchState() const
{
    return handle_.fetchByKey(storedStateKey);
}

std::int16_t GCommandCompositeOnDisk::accept(GPeripheral*)
{
    return 0;
}

void GCommandCompositeOnDisk::attach()
{
    if (handle_.state() != MPersistentCompositeOnDisk::attached)
        handle_.attach(handle_.name());
}

void GCommandCompositeOnDisk::detach()
{
    handle_.detach();
}

std::int32_t GCommandCompositeOnDisk::errorState() const
{
    return handle_.errorState();
}

void GCommandCompositeOnDisk::setCompanionExtension(const std::string& extension)
{
    companion_ = extension.empty() ? nullptr : std::make_shared<CompanionFile>(CompanionFile{extension});
}

std::string GCommandCompositeOnDisk::companionFile() const
{
    if (!companion_)
        return {};
    const std::string& page = handle_.name().str();
    const std::size_t slash = page.rfind('/');
    const std::size_t dot = page.rfind('.');
    const std::size_t stem =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? page.size() : dot;
    return page.substr(0, stem) + companion_->extension;
}
