#pragma once
// The network agent, in process: a "qvpelorix" window that fills a
// printer's data from a scenario when asked.

#include "winshim/control.h"
#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class FakePelorixAgent {
public:
    /// Values the agent writes, by name.
    using Scenario = std::map<std::u16string, winshim::StoredValue>;

    /// Opens the agent's window for `printer`.
    FakePelorixAgent(std::u16string printer, Scenario scenario);
    /// Closes the window.
    ~FakePelorixAgent();
    FakePelorixAgent(const FakePelorixAgent&) = delete;
    FakePelorixAgent& operator=(const FakePelorixAgent&) = delete;

    /// The reply to the message with that lParam (0 unless set).
    void setReply(LPARAM lParam, LRESULT reply) { replies_[lParam] = reply; }
    /// (wParam, lParam) of every request message, in order.
    const std::vector<std::pair<WPARAM, LPARAM>>& messages() const { return messages_; }
    HWND window() const { return window_; }

    static winshim::StoredValue dword(std::uint32_t value);
    /// A REG_SZ as the agent writes it: no terminating NUL.
    static winshim::StoredValue text(std::u16string_view value);
    static winshim::StoredValue binary(std::vector<std::uint8_t> bytes);

private:
    static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::u16string printer_;
    Scenario scenario_;
    std::map<LPARAM, LRESULT> replies_;
    std::vector<std::pair<WPARAM, LPARAM>> messages_;
    UINT request_ = 0;
    HWND window_ = nullptr;
};
