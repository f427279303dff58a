#include "TestRenderSession.h"

#include "GPathGraphic.h"

namespace drvtest {

TestRenderSession::TestRenderSession() = default;

TestRenderSession::~TestRenderSession() = default;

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
    ++completedPaths_;
    lastPathStatus_ = sendCommand(path);
}

} // namespace drvtest
