#include "GPeripheralProxy.h"

#include "GCommand.h"
#include "GCommandRef.h"
#include "GStoredFields.h"
#include "GStringConversion.h"
#include "RWCString.h"

#include <dlfcn.h>
#include <memory>

GOBJECT_DEFINE(GPeripheralProxy)

namespace {

struct EntryNames {
    const char16_t* create;
    const char16_t* destroy;
};

constexpr EntryNames entryNamesByKind[] = {
    {u"_C_GENERIC_ADDON", u"_D_GENERIC_ADDON"}, {u"_C_PCLXL_ADDON", u"_D_PCLXL_ADDON"},
    {u"_C_PCL_ADDON", u"_D_PCL_ADDON"},         {u"_C_PS_ADDON", u"_D_PS_ADDON"},
    {u"_C_PJL_ADDON", u"_D_PJL_ADDON"},
};

// The entry's name as the loader looks it up; nothing for a name that has
// no narrow form.
bool narrowEntryName(const RWWString& wide, RWCString& narrow)
{
    return wide.length() != 0 && toNarrowString(wide, narrow) != 0 && narrow.length() != 0;
}

} // namespace

// ---- Construction --------------------------------------------------------------

GPeripheralProxy::GPeripheralProxy() = default;

GPeripheralProxy::GPeripheralProxy(const RWWString& libraryFileName, std::int32_t kind, std::int32_t mode)
    : kind_(kind), mode_(mode), library_(libraryFileName)
{
    setEntryNames(kind);
    if (mode_ == 1)
        addOn_ = createAddOn();
}

GPeripheralProxy::GPeripheralProxy(GPeripheral* addOn) : addOn_(addOn) {}

GPeripheralProxy::GPeripheralProxy(const GPeripheralProxy& other)
    : GPeripheral(other), addOn_(other.addOn_), createEntry_(other.createEntry_),
      destroyEntry_(other.destroyEntry_), kind_(other.kind_), mode_(other.mode_), library_(other.library_)
{
}

GPeripheralProxy& GPeripheralProxy::operator=(const GPeripheralProxy& other)
{
    if (this == &other || equalTo(&other))
        return *this;
    destroyAddOn();
    GPeripheral::operator=(other);
    createEntry_ = other.createEntry_;
    destroyEntry_ = other.destroyEntry_;
    kind_ = other.kind_;
    mode_ = other.mode_;
    library_ = other.library_;
    addOn_ = other.addOn_;
    return *this;
}

GPeripheralProxy::~GPeripheralProxy()
{
    destroyAddOn();
}

void GPeripheralProxy::setEntryNames(std::int32_t kind)
{
    if (kind < 0 || kind >= static_cast<std::int32_t>(std::size(entryNamesByKind)))
        return;
    createEntry_ = RWWString(entryNamesByKind[kind].create);
    destroyEntry_ = RWWString(entryNamesByKind[kind].destroy);
}

// ---- Add-on ------------------------------------------------------------------------

GPeripheral* GPeripheralProxy::addOn() const noexcept
{
    return static_cast<GPeripheral*>(addOn_.get());
}

GPeripheral* GPeripheralProxy::createAddOn()
{
    RWCString entry;
    if (!narrowEntryName(createEntry_, entry) || !library_.load())
        return nullptr;
    const CreateArguments arguments;
    const std::uintptr_t result = library_.invoke(entry, &arguments);
    return reinterpret_cast<GPeripheral*>(result);
}

void GPeripheralProxy::destroyAddOn()
{
    if (!addOn_)
        return;
    // The add-on's code may live in the library: it goes before the library does.
    std::unique_ptr<GPeripheral> addOn(static_cast<GPeripheral*>(addOn_.release()));
    RWCString entry;
    // Only a loaded library can have made the add-on; one restored from
    // stored data goes without loading anything.
    if (addOn && library_.isLoaded() && narrowEntryName(destroyEntry_, entry) &&
        ::dlsym(library_.handle(), entry.data()) != nullptr) {
        const DestroyArguments arguments{addOn.release()};
        (void)library_.invoke(entry, &arguments);
    }
    addOn.reset();
    (void)library_.unload();
}

// ---- Playing commands --------------------------------------------------------------

GCommand* GPeripheralProxy::process(GCommand* command)
{
    if (addOn_ && library_.isLoaded())
        return addOn()->process(command);
    if (mode_ != 0)
        return command;

    GCommandRef current(command);
    addOn_ = createAddOn();
    if (addOn_ && library_.isLoaded())
        current = GCommandRef(addOn()->process(current.get()));
    destroyAddOn();
    GCommand* result = current.get();
    (void)current.exchange(nullptr);
    return result;
}

std::uint32_t GPeripheralProxy::effectFlags() const
{
    return 0;
}

// ---- Collectable protocol ---------------------------------------------------------

std::uint32_t GPeripheralProxy::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // One statement per part: the record sizes must be taken in stored order.
    std::uint32_t size = GPeripheral::binaryStoreSize();
    size += 4;
    size += RWCollectable::recordStoreSize(&library_);
    size += createEntry_.binaryStoreSize();
    size += destroyEntry_.binaryStoreSize();
    size += 8;
    size += addOn_.recursiveStoreSize();
    return size;
}

template <typename Out> void GPeripheralProxy::saveParts(Out& out) const
{
    GPeripheral::saveGuts(out);
    gstored::put(out, version());
    library_.recursiveSaveOn(out);
    gstored::put(out, createEntry_);
    gstored::put(out, destroyEntry_);
    gstored::put(out, mode_);
    gstored::put(out, kind_);
    addOn_.recursiveSaveOn(out);
}

template <typename In> void GPeripheralProxy::restoreParts(In& in)
{
    GPeripheral::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    destroyAddOn();
    (void)library_.unload();

    if (RWCollectable::recursiveRestoreFrom(in, &library_) != &library_) {
        gstored::fail(in);
        return;
    }
    RWWString createEntry;
    RWWString destroyEntry;
    std::int32_t mode = 0;
    std::int32_t kind = 0;
    if (!gstored::get(in, createEntry) || !gstored::get(in, destroyEntry) || !gstored::get(in, mode) ||
        !gstored::get(in, kind))
        return;
    createEntry_ = std::move(createEntry);
    destroyEntry_ = std::move(destroyEntry);
    mode_ = mode;
    kind_ = kind;

    // The stored holder decides what the proxy holds. No add-on is made
    // here, in any mode: one made now would only be destroyed again before
    // the holder takes its place, and reading stored data loads no library.
    // Read straight into the member: the restore's identity table keeps the
    // holder's address, so a local holder would leave a later reference
    // pointing into a dead stack frame.
    addOn_ = nullptr;
    RWCollectable::recursiveRestoreFrom(in, &addOn_);
    if (addOn_ && !dynamic_cast<GPeripheral*>(addOn_.get())) {
        // Damaged input: nothing more is read, so nothing can refer to what
        // is let go here.
        addOn_ = nullptr;
        gstored::fail(in);
    }
}

GSTORED_FORM_DEFINE(GPeripheralProxy)

void GPeripheralProxy::clearEmbeddedSerials()
{
    GPeripheral::clearEmbeddedSerials();
    library_.clearSerials();
    if (GObject* addOn = addOn_.get())
        addOn->clearSerials();
}

int GPeripheralProxy::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GPeripheral::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GPeripheralProxy*>(other);
    return o && library_.equalTo(&o->library_) && o->createEntry_ == createEntry_ &&
                   o->destroyEntry_ == destroyEntry_ && o->kind_ == kind_ && o->mode_ == mode_ &&
                   o->addOn_.get() == addOn_.get()
               ? 1
               : 0;
}
