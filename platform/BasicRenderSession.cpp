/*
 * Supplies the out-of-line members of a render session that owns its document settings, hands out
 * copies of them, and records the status of the last path it sent.
 */
#include "BasicRenderSession.h"

#include "GPathGraphic.h"

namespace qvplatform {

BasicRenderSession::BasicRenderSession() = default;

BasicRenderSession::~BasicRenderSession() = default;

GAttributeComposite* BasicRenderSession::currentDocumentSettings()
{
    return documentSettings_ ? static_cast<GAttributeComposite*>(documentSettings_->deepCopy()) : nullptr;
}

void BasicRenderSession::setDocumentSettings(GAttributeComposite* settings)
{
    documentSettings_.reset(settings);
}

std::uint16_t BasicRenderSession::ensureDocumentStarted()
{
    // Gives 0 without starting anything when the document is already started, so callers may
    // repeat the call.
    return documentStarted() != 0 ? 0 : startDocument();
}

void BasicRenderSession::completePath(std::int32_t mode)
{
    GPathGraphic* path = takeCurrentPath();
    if (path == nullptr)
        return;
    if (shouldClosePath(mode) != 0)
        path->close();
    ++completedPaths_;
    lastPathStatus_ = sendCommand(path);
}

} // namespace qvplatform
