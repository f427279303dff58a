/*
 * Keeps a session's document settings, starts its document on demand, and finishes the current
 * path by sending it as a command.
 */
#include "TestRenderSession.h"

#include "GPathGraphic.h"

namespace drvtest {

TestRenderSession::TestRenderSession() = default;

TestRenderSession::~TestRenderSession() = default;

// The caller gets a deep copy, so changing it leaves the stored settings alone; null when none are
// stored.
GAttributeComposite* TestRenderSession::currentDocumentSettings()
{
    return documentSettings_ ? static_cast<GAttributeComposite*>(documentSettings_->deepCopy()) : nullptr;
}

void TestRenderSession::setDocumentSettings(GAttributeComposite* settings)
{
    documentSettings_.reset(settings);
}

std::uint16_t TestRenderSession::ensureDocumentStarted()
{
    return documentStarted() != 0 ? 0 : startDocument();
}

void TestRenderSession::completePath(std::int32_t mode)
{
    GPathGraphic* path = takeCurrentPath();
    if (path == nullptr)
        return;
    if (shouldClosePath(mode) != 0)
        path->close();
    // Counted before sending, so a path whose sending fails still counts.
    ++completedPaths_;
    lastPathStatus_ = sendCommand(path);
}

} // namespace drvtest
