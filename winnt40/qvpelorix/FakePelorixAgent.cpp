/*
 * Plays a window that answers one registered message. The constructor registers the message,
 * publishes the object through `live` and opens the window; the procedure then logs each request,
 * writes the scenario for one wParam and lParam pair, and returns the preset reply. Because `live`
 * is a single pointer, the newest object also receives what is sent to an older object's window.
 */
#include "FakePelorixAgent.h"

namespace {

FakePelorixAgent* live = nullptr;

} // namespace

FakePelorixAgent::FakePelorixAgent(std::u16string printer, Scenario scenario)
    : printer_(std::move(printer)), scenario_(std::move(scenario))
{
    request_ = RegisterWindowMessageW(u"QVPELORIX_CLIENT_REQUEST");
    // Set before the window exists, so the procedure finds its agent from the first message on.
    live = this;
    window_ = winshim::ui::createWindow(u"qvpelorix", u"", &FakePelorixAgent::procedure);
}

FakePelorixAgent::~FakePelorixAgent()
{
    if (window_)
        DestroyWindow(window_);
    if (live == this)
        live = nullptr;
}

LRESULT FakePelorixAgent::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    FakePelorixAgent* agent = live;
    if (!agent || message != agent->request_)
        return DefWindowProcW(window, message, wParam, lParam);
    agent->messages_.emplace_back(wParam, lParam);
    // The values are written before the reply is returned, so a sender that waits for the reply
    // finds them in place.
    if (wParam == 3 && lParam == 1)
        for (const auto& [name, value] : agent->scenario_)
            static_cast<void>(winshim::setPrinterData(agent->printer_, name, value));
    const auto reply = agent->replies_.find(lParam);
    return reply == agent->replies_.end() ? 0 : reply->second;
}

winshim::StoredValue FakePelorixAgent::dword(std::uint32_t value)
{
    // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
    return {REG_DWORD,
            {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)}};
}

winshim::StoredValue FakePelorixAgent::text(std::u16string_view value)
{
    winshim::StoredValue stored{REG_SZ, {}};
    for (const char16_t c : value) {
        stored.bytes.push_back(static_cast<BYTE>(c & 0xFF));
        stored.bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return stored;
}

winshim::StoredValue FakePelorixAgent::binary(std::vector<std::uint8_t> bytes)
{
    return {REG_BINARY, std::vector<BYTE>(bytes.begin(), bytes.end())};
}
