#pragma once
// A PCL 5e back-end with a configuration built in the test and a capturing
// channel, and the job commands the tests play into it.

#include "CaptureChannel.h"
#include "GCapabilities.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDitherMatrix.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPcl5e.h"
#include "GSelectionString.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "MPersistentComposite.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pcl5etest {

inline const std::string ESC = "\x1b";

struct Backend {
    std::vector<std::uint32_t> capabilities;
    bool sizeTable = true;
    std::vector<std::pair<std::int16_t, std::string>> sizeCommands{{1, "#1B&l2A"}};
    std::vector<std::pair<std::string, std::int16_t>> mediaTypes; // none: no table 196
    std::optional<std::uint8_t> ditherWidth;
    bool customBounds = false;
    /// Further configuration members.
    std::function<void(GConfiguration*)> more;

    Backend& caps(std::vector<std::uint32_t> bits)
    {
        capabilities = std::move(bits);
        return *this;
    }
    Backend& types(std::vector<std::pair<std::string, std::int16_t>> table)
    {
        mediaTypes = std::move(table);
        return *this;
    }
    Backend& dither(std::optional<std::uint8_t> width)
    {
        ditherWidth = width;
        return *this;
    }
};

struct PageSetup {
    std::int16_t sizeCode = 1;
    std::int16_t orientation = 0; // degrees
    std::optional<std::int16_t> paperSource;
    std::optional<std::int16_t> copies;
    std::string mediaType;
    std::int32_t left = 75;

    PageSetup& size(std::int16_t code)
    {
        sizeCode = code;
        return *this;
    }
    PageSetup& orient(std::int16_t degrees)
    {
        orientation = degrees;
        return *this;
    }
    PageSetup& source(std::int16_t value)
    {
        paperSource = value;
        return *this;
    }
    PageSetup& copy(std::int16_t value)
    {
        copies = value;
        return *this;
    }
    PageSetup& type(std::string name)
    {
        mediaType = std::move(name);
        return *this;
    }
    PageSetup& margin(std::int32_t value)
    {
        left = value;
        return *this;
    }
};

inline GConfiguration* configurationFor(const Backend& s)
{
    auto* config = new GConfiguration(GPeripheral::configurationKey);
    if (!s.capabilities.empty()) {
        auto* caps = new GCapabilities(GPcl5e::capabilitiesKey, 32);
        for (std::uint32_t bit : s.capabilities)
            caps->setBit(bit);
        config->append(caps);
    }
    if (s.sizeTable) {
        auto* table = new MAssociationList(GPcl5e::pageSizeTableKey);
        for (const auto& [code, text] : s.sizeCommands)
            table->replace(new MPersistentAssociation(new GValueAttribute(code, 0),
                                                      new GSelectionString(text.c_str(), code, 0), 0));
        config->append(table);
    }
    if (!s.mediaTypes.empty()) {
        auto* table = new MAssociationList(GPcl5e::mediaTypeTableKey);
        for (const auto& [name, number] : s.mediaTypes)
            table->replace(new MPersistentAssociation(new GStringAttribute(name.c_str(), 0),
                                                      new GValueAttribute(number, 0), 0));
        config->append(table);
    }
    if (s.ditherWidth) {
        auto* list = new MPersistentComposite(GPcl5e::ditherMatrixListKey);
        const std::vector<std::uint8_t> thresholds(static_cast<std::size_t>(*s.ditherWidth) * 2, 128);
        list->append(new GDitherMatrix(*s.ditherWidth, 2, thresholds.data(), 300, 0));
        list->append(new GDitherMatrix(*s.ditherWidth, 2, thresholds.data(), 600, 0));
        config->append(list);
    }
    if (s.customBounds) {
        auto* pool = new GMediaPool(GPcl5e::mediaPoolKey);
        pool->append(new GMedia("Bounds", GPoint(5400, 8400), GPoint(5400, 8400), GPoint(0, 0), 0,
                                GPcl5e::customBoundsSizeCode, 600, 600, GMedia::defaultKey));
        config->append(pool);
    }
    if (s.more)
        s.more(config);
    return config;
}

// Letter at 600 dpi: 5100 x 6600 dots, printable 4800 x 6300 from (left, 75).
inline GMedia* letter(const PageSetup& p)
{
    return new GMedia("Letter", GPoint(5100, 6600), GPoint(4800, 6300), GPoint(p.left, 75), 0, p.sizeCode,
                      600, 600, 259, 0, nullptr, p.mediaType.empty() ? nullptr : p.mediaType.c_str());
}

inline GState* pageState(const PageSetup& p)
{
    auto* state = new GState(GPeripheral::pageStateKey);
    state->append(letter(p));
    state->append(new GValueAttribute(p.orientation, 265));
    if (p.paperSource)
        state->append(new GValueAttribute(*p.paperSource, 258));
    if (p.copies)
        state->append(new GValueAttribute(*p.copies, 257));
    return state;
}

inline GState* documentState(const std::vector<std::pair<std::uint32_t, std::int16_t>>& values,
                             std::optional<std::int16_t> resolution = std::nullopt)
{
    auto* state = new GState(GPeripheral::documentStateKey);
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

inline std::uint16_t errorOf(GCommand* result)
{
    auto* error = dynamic_cast<GErrorCommand*>(result);
    return error ? error->errorCode() : 0;
}

// One back-end and one job on a capturing channel the document start lends.
class Job {
public:
    explicit Job(const Backend& setup = Backend())
        : lang_(std::make_unique<GPcl5e>("PCL5E", nullptr, configurationFor(setup), 101, 64, 6, 2))
    {
    }

    ~Job()
    {
        if (lang_->isDocumentStarted())
            end();
        release();
    }

    std::uint16_t start(const std::vector<std::pair<std::uint32_t, std::int16_t>>& settings = {},
                        std::optional<std::int16_t> resolution = std::nullopt)
    {
        return startWith(documentState(settings, resolution));
    }
    /// A job with these document settings (adopted).
    std::uint16_t startWith(GState* settings)
    {
        auto* command = new GDocumentStart(u"doc", u"", nullptr, settings, 0);
        release();
        channels_.push_back(std::make_unique<drvtest::CaptureChannel>());
        channel_ = channels_.back().get();
        (void)channel_->startJob(u"doc", 0);
        command->setOutputChannel(channel_);
        documentStart_ = GCommandRef(command);
        return play(command);
    }
    std::uint16_t page(const PageSetup& p = PageSetup()) { return play(new GPageStart(pageState(p), 0)); }
    std::uint16_t endPage() { return play(new GPageEnd()); }
    std::uint16_t end() { return play(new GDocumentEnd()); }
    std::uint16_t play(GCommand* command)
    {
        GCommandRef in(command);
        GCommandRef out(lang_->process(in.get()));
        return errorOf(out.get());
    }

    GPcl5e& lang() { return *lang_; }
    drvtest::CaptureChannel& channel() { return *channel_; }
    std::string bytes() const { return std::string(channel_->bytes().begin(), channel_->bytes().end()); }
    /// Everything written so far, the buffer flushed first.
    std::string flushed()
    {
        lang_->flush();
        return bytes();
    }

private:
    // The channels are the test's: the command only lends them.
    void release()
    {
        if (auto* command = dynamic_cast<GDocumentStart*>(documentStart_.get()))
            (void)command->takeOutputChannel();
    }

    std::vector<std::unique_ptr<drvtest::CaptureChannel>> channels_;
    std::unique_ptr<GPcl5e> lang_;
    GCommandRef documentStart_; // owns the channel
    drvtest::CaptureChannel* channel_ = nullptr;
};

inline std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace pcl5etest
