#pragma once
// A concrete render session for tests: the rendering module's part is kept
// small. The document starts on demand (ensureDocumentStarted), a finished
// outermost path is sent with sendCommand and its status kept, and the
// drawing modes 1 and 3 close a path.

#include "GAttributeComposite.h"
#include "GRenderSession.h"

#include <cstdint>
#include <memory>

namespace qvplatform {

class BasicRenderSession : public GRenderSession {
public:
    BasicRenderSession();
    ~BasicRenderSession() override;

    void setApplicationFlags(std::uint32_t flags) noexcept { applicationFlags_ = flags; }

    void loadApplicationFlags() override {}
    GAttributeComposite* createDefaultSettings() override { return nullptr; }
    GAttributeComposite* loadPrinterSettings() override { return nullptr; }
    GPrinterKey* makeKey() override { return nullptr; }
    /// A copy of what setDocumentSettings gave (null when nothing).
    GAttributeComposite* currentDocumentSettings() override;
    /// Adopts the document settings currentDocumentSettings copies.
    void setDocumentSettings(GAttributeComposite* settings);

    std::uint32_t jobHandle() override { return 0x51; }
    std::uint16_t ensureDocumentStarted() override;
    void completePath(std::int32_t mode) override;
    std::int32_t shouldClosePath(std::int32_t mode) override { return mode == 1 || mode == 3 ? 1 : 0; }

    /// Status of the last path sent by completePath; completed paths so far.
    std::uint16_t lastPathStatus() const noexcept { return lastPathStatus_; }
    int completedPaths() const noexcept { return completedPaths_; }

private:
    std::unique_ptr<GAttributeComposite> documentSettings_;
    std::uint16_t lastPathStatus_ = 0;
    int completedPaths_ = 0;
};

} // namespace qvplatform
