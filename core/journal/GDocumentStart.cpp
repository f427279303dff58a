/*
 * Carries a render session along with the document names and turns it into a number for storage.
 * The session pointer itself is never written: a process-wide binding supplies a handle for it on
 * saving and looks the session up again on restoring. The binding therefore has to be set before
 * such commands are stored or read, otherwise the session is left out or comes back null.
 */
#include "GDocumentStart.h"

#include "GPeripheral.h"
#include "GStoredFields.h"

#include <atomic>

GOBJECT_DEFINE(GDocumentStart)

namespace {

// Constant initialization makes this null before any static constructor runs. Only the pointer is
// kept, so the binding object must live as long as it is set here.
constinit std::atomic<const GDocumentStart::SessionBinding*> binding{nullptr};

} // namespace

void GDocumentStart::setSessionBinding(const SessionBinding* b) noexcept
{
    binding.store(b);
}

const GDocumentStart::SessionBinding* GDocumentStart::sessionBinding() noexcept
{
    return binding.load();
}

GDocumentStart::GDocumentStart() = default;

GDocumentStart::GDocumentStart(const std::uint32_t& key) : GDocumentCommand(key) {}

GDocumentStart::GDocumentStart(const RWWString& documentName, const RWWString& outputName,
                               GRenderSession* session, const std::uint32_t& key)
    : GDocumentCommand(documentName, outputName, key), session_(session)
{
}

GDocumentStart::GDocumentStart(const RWWString& documentName, const RWWString& outputName,
                               GRenderSession* session, GObject* state, const std::uint32_t& key)
    : GDocumentCommand(documentName, outputName, state, key), session_(session)
{
}

GDocumentStart::GDocumentStart(const GDocumentStart& other) = default;

GDocumentStart& GDocumentStart::operator=(const GDocumentStart& other)
{
    if (this != &other) {
        GDocumentCommand::operator=(other);
        session_ = other.session_;
    }
    return *this;
}

GDocumentStart::~GDocumentStart() = default;

bool GDocumentStart::storedHandle(std::uint32_t& handle) const
{
    // The binding is loaded once, so the null checks and the call use the same one even if another
    // thread replaces it meanwhile.
    const SessionBinding* b = sessionBinding();
    return session_ && b && b->handleOf && b->handleOf(session_, handle);
}

std::uint32_t GDocumentStart::binaryStoreSize() const
{
    std::uint32_t handle = 0;
    // The 8 bytes are the version word and the presence flag; a handle makes it 12. The size and
    // saveParts each ask storedHandle anew, so the binding must not change between sizing and
    // saving.
    return GDocumentCommand::binaryStoreSize() + 8 + (storedHandle(handle) ? 4 : 0);
}

template <typename Out> void GDocumentStart::saveParts(Out& out) const
{
    GDocumentCommand::saveGuts(out);
    gstored::put(out, version());
    std::uint32_t handle = 0;
    if (storedHandle(handle)) {
        gstored::put(out, std::int32_t{1});
        gstored::put(out, handle);
    } else {
        gstored::put(out, std::int32_t{0});
    }
}

template <typename In> void GDocumentStart::restoreParts(In& in)
{
    GDocumentCommand::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    std::int32_t present = 0;
    // Any flag other than 1 means that no handle follows, and session_ keeps the value it had
    // before.
    if (!gstored::get(in, present) || present != 1)
        return;
    std::uint32_t handle = 0;
    if (!gstored::get(in, handle))
        return;
    const SessionBinding* b = sessionBinding();
    // The handle has been consumed by now, so the stream position is right even when no binding
    // can resolve it and session_ becomes null.
    session_ = b && b->sessionFor ? b->sessionFor(handle) : nullptr;
}

GSTORED_FORM_DEFINE(GDocumentStart)

int GDocumentStart::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GDocumentStart*>(other);
    if (!o || other->isA() != isA())
        return 0;
    // Sessions are compared by identity, so equal names and states under two different sessions
    // are not equal.
    return o->session_ == session_ && GDocumentCommand::equalTo(other) ? 1 : 0;
}

std::int16_t GDocumentStart::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitDocumentStart(this) : 0;
}
