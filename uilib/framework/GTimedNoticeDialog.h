#pragma once
// A notice that closes itself after some seconds and can be told not to
// show again (its key in the document settings becomes 0). Time is the
// desktop's tick count, a monotonic clock.

#include "GDialogPage.h"

#include <cstdint>

class GTimedNoticeDialog : public GDialogPage {
public:
    static constexpr std::uintptr_t timerId = 19283;
    static constexpr std::uint32_t timerPeriod = 250;
    static constexpr int dontShowAgainItem = 11530;

    GTimedNoticeDialog(std::uint16_t templateId, GSettingsSession& session, std::int16_t seconds,
                       std::uint32_t noticeKey, std::int32_t hasHelp, std::uint16_t helpBaseId);

    virtual std::intptr_t handleDialogMessage(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                              std::intptr_t lParam);
    /// As a sub-dialog's run.
    std::intptr_t run(HWND__* parent, std::int32_t undo);

    static std::intptr_t dialogProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam);

private:
    std::uint32_t noticeKey_;
    std::int16_t seconds_;
    std::uint32_t start_ = 0;
    std::uint32_t lastTick_ = 0;
};
