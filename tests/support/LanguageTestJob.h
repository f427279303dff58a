#pragma once
// One printer-language back-end and the jobs a test plays into it, each on a
// new capturing channel that the document start lends the back-end.

#include "CaptureChannel.h"
#include "GCommandRef.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GPageEnd.h"
#include "GState.h"
#include "GValueAttribute.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace drvtest {

/// Document settings as (key, value) pairs.
using ValueSettings = std::vector<std::pair<std::uint32_t, std::int16_t>>;

/// A document state with `values` and, when given, a resolution group
/// holding `resolution` for both directions.
inline GState* documentStateOf(const ValueSettings& values, std::optional<std::int16_t> resolution = std::nullopt)
{
    auto* state = new GState(SettingKey::documentState);
    for (const auto& [key, value] : values)
        state->append(new GValueAttribute(value, key));
    if (resolution) {
        auto* group = new GState(249);
        group->append(new GValueAttribute(*resolution, 323));
        group->append(new GValueAttribute(*resolution, 324));
        state->append(group);
    }
    return state;
}

/// The error code of a command's result, or 0.
inline std::uint16_t errorCodeOf(GCommand* result)
{
    auto* error = dynamic_cast<GErrorCommand*>(result);
    return error ? error->errorCode() : 0;
}

template <class Language, class Channel = CaptureChannel>
class LanguageTestJob {
public:
    explicit LanguageTestJob(std::unique_ptr<Language> language) : lang_(std::move(language)) {}
    LanguageTestJob(const LanguageTestJob&) = delete;
    LanguageTestJob& operator=(const LanguageTestJob&) = delete;
    ~LanguageTestJob()
    {
        if (lang_->isDocumentStarted())
            end();
        release();
    }

    /// Starts a job with these document settings (adopted) on a new channel.
    std::uint16_t startWith(GState* settings)
    {
        auto* command = new GDocumentStart(u"doc", u"", nullptr, settings, 0);
        release();
        channels_.push_back(std::make_unique<Channel>());
        channel_ = channels_.back().get();
        (void)channel_->startJob(u"doc", 0);
        command->setOutputChannel(channel_);
        documentStart_ = GCommandRef(command);
        return play(command);
    }
    std::uint16_t endPage() { return play(new GPageEnd()); }
    std::uint16_t end() { return play(new GDocumentEnd()); }
    std::uint16_t play(GCommand* command)
    {
        GCommandRef in(command);
        GCommandRef out(lang_->process(in.get()));
        return errorCodeOf(out.get());
    }

    Language& lang() { return *lang_; }
    Channel& channel() { return *channel_; }
    const Channel& channel() const { return *channel_; }

private:
    // The channels are the test's: the command only lends them.
    void release()
    {
        if (auto* command = dynamic_cast<GDocumentStart*>(documentStart_.get()))
            (void)command->takeOutputChannel();
    }

    std::vector<std::unique_ptr<Channel>> channels_;
    std::unique_ptr<Language> lang_;
    GCommandRef documentStart_; // lends the channel
    Channel* channel_ = nullptr;
};

} // namespace drvtest
