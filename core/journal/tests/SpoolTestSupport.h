#pragma once
// A small job bench for the page-order filters: a test platform with its
// own temporary directory, a render session with a chosen handle, and a
// chain of the filters under test followed by a recording peripheral.
// Pages are numbered by their keys (page start, a pass-through command and
// page end of page n all carry key n), so the recorder's log shows the
// order in which pages come out.

#include "GCommandRef.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GFontFilePool.h"
#include "GManualDuplexFirstHalf.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPassThroughCommand.h"
#include "GPeripheralComposite.h"
#include "GState.h"
#include "GValueAttribute.h"
#include "RecordingPeripheral.h"
#include "TestPlatformFactory.h"
#include "TestRenderSession.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace spooltest {

/// A render session whose job handle a test chooses.
class SpoolSession : public drvtest::TestRenderSession {
public:
    explicit SpoolSession(std::uint32_t handle = 0) : handle_(handle) {}
    std::uint32_t jobHandle() override { return handle_; }
    void setHandle(std::uint32_t handle) noexcept { handle_ = handle; }

private:
    std::uint32_t handle_;
};

inline const std::uint8_t pageBytes[] = {0x1B, 0x45};

/// The commands of page `n`: start, one pass-through, end (keys n).
inline std::vector<GCommand*> pageCommands(std::uint32_t n, GState* pageState = nullptr)
{
    return {pageState ? new GPageStart(pageState, n) : new GPageStart(n),
            new GPassThroughCommand(pageBytes, 2, 767, n), new GPageEnd(n)};
}

/// A document state holding the given (key, value) pairs.
inline GState* documentState(const std::vector<std::pair<std::uint32_t, std::int16_t>>& values)
{
    auto* state = new GState(246);
    for (const auto& [key, value] : values)
        state->append(new GValueAttribute(value, key));
    return state;
}

/// The command visits of a recorder's log (attribute visits left out).
inline std::vector<std::string> commandLog(const drvtest::RecordingPeripheral& recorder)
{
    static const std::set<std::string> commands = {
        "visitDocumentStart", "visitDocumentEnd", "visitManualDuplexFirstHalf", "visitPageStart",
        "visitPageEnd",       "visitJobAbort",    "visitPassThroughCommand",    "visitErrorCommand"};
    std::vector<std::string> out;
    for (const auto& v : recorder.visits())
        if (commands.count(v.operation))
            out.push_back(v.key ? v.operation.substr(5) + " " + std::to_string(v.key)
                                : v.operation.substr(5));
    return out;
}

/// The page keys of the page starts a recorder saw, in order.
inline std::vector<std::uint32_t> pageOrder(const drvtest::RecordingPeripheral& recorder)
{
    std::vector<std::uint32_t> out;
    for (const auto& v : recorder.visits())
        if (v.operation == "visitPageStart")
            out.push_back(v.key);
    return out;
}

/// The font-file pool a rendering module publishes before its jobs, for
/// as long as the guard lives.
struct PoolGuard {
    PoolGuard()
    {
        if (!GFontFilePool::instance())
            GFontFilePool::create();
    }
    ~PoolGuard() { GFontFilePool::destroy(); }
    PoolGuard(const PoolGuard&) = delete;
    PoolGuard& operator=(const PoolGuard&) = delete;
};

/// A chain of `filters` (adopted) and a recorder behind them.
class Bench {
public:
    explicit Bench(std::vector<GPeripheral*> filters, std::uint32_t handle = 0)
        : platform_(std::make_unique<drvtest::TestPlatformFactory>()), session_(handle)
    {
        for (GPeripheral* filter : filters)
            chain_.append(filter);
        filters_ = filters;
        recorder_ = new drvtest::RecordingPeripheral();
        chain_.append(recorder_);
    }

    /// Plays one command (adopted) through the chain; the chain's result.
    GCommandRef play(GCommand* command)
    {
        GCommandRef in(command);
        GCommandRef out(chain_.process(in.get()));
        return out;
    }
    /// Plays a whole document of `pages` pages; the result of its end.
    GCommandRef document(std::uint32_t pages, GState* state, bool firstHalf = false)
    {
        play(new GDocumentStart(u"doc", u"out", &session_, state, 0u));
        for (std::uint32_t n = 1; n <= pages; ++n)
            for (GCommand* c : pageCommands(n))
                play(c);
        if (firstHalf)
            play(new GManualDuplexFirstHalf());
        return play(new GDocumentEnd());
    }

    drvtest::TestPlatformFactory& platform() { return *platform_; }
    SpoolSession& session() { return session_; }
    GPeripheralComposite& chain() { return chain_; }
    drvtest::RecordingPeripheral& recorder() { return *recorder_; }
    /// The i-th filter (owned by the chain).
    template <typename Filter = GPeripheral> Filter* filter(std::size_t i = 0)
    {
        return static_cast<Filter*>(filters_.at(i));
    }
    std::vector<std::string> tempFiles() const { return platform_->tempHostFiles(); }

private:
    std::unique_ptr<drvtest::TestPlatformFactory> platform_;
    PoolGuard pool_;
    SpoolSession session_;
    GPeripheralComposite chain_;
    drvtest::RecordingPeripheral* recorder_ = nullptr;
    std::vector<GPeripheral*> filters_;
};

} // namespace spooltest
