/*
 * Reaches a separate agent program through a registered window message and a window found by its
 * class name. connect() looks both up and keeps them in mutable members, which supports() and
 * signal() reuse. createQuery() makes the query object that does the asking and calls back into
 * signal(). The two composites are saved and restored with the object, while the window and
 * message belong to the running session and are not.
 */
#include "GPelorixProvider.h"
#include "GPelorixQuery.h"

#include "GObjectIterator.h"
#include "GPMLDescriptor.h"

#include "GStoredFields.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include "winshim/registry.h"
#include "winshim/user.h"

#include <memory>
#include <new>

GOBJECT_DEFINE(GPelorixProvider)

GPelorixProvider::GPelorixProvider() = default;

GPelorixProvider::GPelorixProvider(const GPelorixProvider& other)
    : GOutputProvider(other), window_(other.window_), message_(other.message_), descriptors_(other.descriptors_),
      extra_(other.extra_)
{
}

GPelorixProvider::~GPelorixProvider() = default;

std::uint32_t GPelorixProvider::capabilities() const
{
    return queryCapability;
}

int GPelorixProvider::supports(std::uint32_t flags) const
{
    // An exact comparison: further bits beside the capability also give 0.
    if (flags != queryCapability)
        return 0;
    // A kept window is taken as it is here; signal() is what checks that it still exists.
    return (window_ && message_) || connect() ? 1 : 0;
}

GProviderQuery* GPelorixProvider::createQuery(GDriverInstance* instance, const RWCString& providerName,
                                              std::uint32_t, const RWWString& text)
{
    if (!instance)
        return nullptr;
    return new (std::nothrow) GPelorixQuery(this, instance, providerName, text);
}

int GPelorixProvider::connect() const
{
    message_ = RegisterWindowMessageW(u"QVPELORIX_CLIENT_REQUEST");
    // Both members are overwritten even on failure, so a window that is not found leaves null and
    // the next signal() looks again.
    window_ = FindWindowW(u"qvpelorix", nullptr);
    return message_ != 0 && window_ != nullptr ? 1 : 0;
}

int GPelorixProvider::signal(std::intptr_t lParam) const
{
    // A window kept from an earlier request may have closed with its agent.
    if (!(window_ && message_ && IsWindow(static_cast<HWND>(window_))) && !connect())
        return 0;
    // SendMessageW returns only after the agent's window procedure has handled the message, so the
    // caller waits for it.
    return SendMessageW(static_cast<HWND>(window_), message_, 3, lParam) == 0 ? 1 : 0;
}

int GPelorixProvider::publishAgentObjects() const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quorvane\\QV Pelorix agent\\QvrdbObjects", 0, KEY_SET_VALUE,
                      &key) != ERROR_SUCCESS)
        return 0;
    int result = 1;
    std::unique_ptr<GObjectIterator> it(descriptors_.newIterator());
    while (it && (*it)()) {
        const auto* descriptor = dynamic_cast<const GPMLDescriptor*>(it->key());
        if (!descriptor || descriptor->data().length() == 0)
            continue;
        const std::u16string name = descriptor->name().str();
        // A failed write is remembered in the result, but the remaining descriptors are still
        // written.
        if (RegSetValueExW(key, name.c_str(), 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(descriptor->data().data()),
                           static_cast<DWORD>(descriptor->data().length())) != ERROR_SUCCESS)
            result = 0;
    }
    RegCloseKey(key);
    return result;
}

int GPelorixProvider::equalTo(const GObject* other) const
{
    const auto* o = dynamic_cast<const GPelorixProvider*>(other);
    if (!o || o->isA() != isA() || !GOutputProvider::equalTo(other))
        return 0;
    // Window and message count too, so a provider that has connected differs from one that has
    // not, even with equal composites.
    return window_ == o->window_ && message_ == o->message_ && descriptors_.equalTo(&o->descriptors_) &&
                   extra_.equalTo(&o->extra_)
               ? 1
               : 0;
}

std::uint32_t GPelorixProvider::binaryStoreSize() const
{
    // The 4 is the version number saveParts() writes; the sum must follow any change to what is
    // saved there.
    return GOutputProvider::binaryStoreSize() + 4 + descriptors_.recursiveStoreSize() +
           extra_.recursiveStoreSize();
}

template <typename Out> void GPelorixProvider::saveParts(Out& out) const
{
    // The order of base, version, descriptors and extra is the one restoreParts() reads.
    GOutputProvider::saveGuts(out);
    gstored::put(out, std::uint32_t{1});
    out << descriptors_;
    out << extra_;
}

void GPelorixProvider::saveGuts(RWvostream& s) const
{
    saveParts(s);
}

void GPelorixProvider::saveGuts(RWFile& f) const
{
    saveParts(f);
}

template <typename In> void GPelorixProvider::restoreParts(In& in)
{
    GOutputProvider::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t version = 0;
    if (!gstored::get(in, version) || version != 1)
        return;
    // Dropping the old window and message makes the next request connect afresh.
    window_ = nullptr;
    message_ = 0;
    in >> descriptors_;
    in >> extra_;
}

void GPelorixProvider::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GPelorixProvider::restoreGuts(RWFile& f)
{
    restoreParts(f);
}
