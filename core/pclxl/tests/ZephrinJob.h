#pragma once
// One PCL XL back-end with a configuration built here, and jobs played into
// capturing channels that the document start lends it.

#include "CaptureChannel.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDitherMatrix.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GMedia.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "GZephrin.h"
#include "LanguageTestJob.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "MPersistentComposite.h"
#include "PclXlChecker.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xltest {

using Settings = std::vector<std::pair<std::uint32_t, std::int16_t>>;

/// A channel that also counts its status queries.
class CountingChannel : public drvtest::CaptureChannel {
public:
    std::uint16_t status() override
    {
        counts.push_back(static_cast<std::uint32_t>(bytes().size()));
        return 0;
    }
    /// The byte count at each status query.
    std::vector<std::uint32_t> counts;
};

/// What the back-end's configuration holds.
struct Backend {
    /// Paper-source value -> MediaSource value (table 85); none: no table.
    std::vector<std::pair<std::int16_t, std::int16_t>> sources;
    /// Size code -> size name (table 192); no table when `sizeTable` is false.
    bool sizeTable = true;
    std::vector<std::pair<std::int16_t, std::string>> sizes{{1, "LETTER"}};
    /// Dither matrices (list 330).
    std::vector<GDitherMatrix*> matrices;
};

inline GConfiguration* configurationFor(const Backend& s)
{
    auto* config = new GConfiguration(SettingKey::configuration);
    if (!s.sources.empty()) {
        auto* table = new MAssociationList(SettingKey::paperSourceCodes);
        for (const auto& [from, to] : s.sources)
            table->replace(
                new MPersistentAssociation(new GValueAttribute(from, 0), new GValueAttribute(to, 0), 0));
        config->append(table);
    }
    if (s.sizeTable) {
        auto* table = new MAssociationList(SettingKey::pageSizeTable);
        for (const auto& [code, name] : s.sizes)
            table->replace(new MPersistentAssociation(new GValueAttribute(code, 0),
                                                      new GStringAttribute(name.c_str(), 0), 0));
        config->append(table);
    }
    if (!s.matrices.empty()) {
        auto* list = new MPersistentComposite(SettingKey::ditherMatrices);
        for (GDitherMatrix* m : s.matrices)
            list->append(m);
        config->append(list);
    }
    return config;
}

/// A page: Letter at 600 dpi (5100 x 6600 dots, printable 4800 x 6300 from
/// (150, 150)) unless another medium is given.
struct Page {
    std::optional<std::int16_t> orientation;
    std::optional<std::int16_t> source;
    std::optional<std::int16_t> copies;
    bool medium = true;
    std::int16_t sizeCode = 1;
    std::uint16_t resolution = 600;
    std::string mediaType;

    Page& orient(std::int16_t degrees)
    {
        orientation = degrees;
        return *this;
    }
    Page& from(std::int16_t value)
    {
        source = value;
        return *this;
    }
    Page& copy(std::int16_t value)
    {
        copies = value;
        return *this;
    }
    Page& noMedium()
    {
        medium = false;
        return *this;
    }
    Page& size(std::int16_t code)
    {
        sizeCode = code;
        return *this;
    }
    Page& at(std::uint16_t dpi)
    {
        resolution = dpi;
        return *this;
    }
    Page& type(std::string name)
    {
        mediaType = std::move(name);
        return *this;
    }
};

inline GState* pageState(const Page& p)
{
    auto* state = new GState(SettingKey::pageState);
    if (p.medium) {
        const auto dots = [&](int hundredths) { return hundredths * p.resolution / 100; };
        state->append(new GMedia("Letter", GPoint(dots(850), dots(1100)), GPoint(dots(800), dots(1050)),
                                 GPoint(dots(25), dots(25)), 0, p.sizeCode, p.resolution, p.resolution, 259,
                                 0, nullptr, p.mediaType.empty() ? nullptr : p.mediaType.c_str()));
    }
    if (p.orientation)
        state->append(new GValueAttribute(*p.orientation, 265));
    if (p.source)
        state->append(new GValueAttribute(*p.source, 258));
    if (p.copies)
        state->append(new GValueAttribute(*p.copies, 257));
    return state;
}

inline GState* documentState(const Settings& values, std::optional<std::int16_t> resolution = std::nullopt)
{
    return drvtest::documentStateOf(values, resolution);
}

inline std::uint16_t errorOf(GCommand* result)
{
    return drvtest::errorCodeOf(result);
}

class Job : public drvtest::LanguageTestJob<GZephrin, CountingChannel> {
public:
    explicit Job(const Backend& setup = Backend())
        : LanguageTestJob(std::make_unique<GZephrin>("PCLXL", nullptr, configurationFor(setup), 101, 64, 6, 2))
    {
    }

    /// Starts a job on a new channel.
    std::uint16_t start(const Settings& settings = {}, std::optional<std::int16_t> resolution = std::nullopt)
    {
        return startWith(documentState(settings, resolution));
    }
    std::uint16_t page(const Page& p = Page()) { return play(new GPageStart(pageState(p), 0)); }

    const std::vector<std::uint8_t>& bytes() const { return channel().bytes(); }
    /// Everything written so far, the stream flushed first.
    const std::vector<std::uint8_t>& flushed()
    {
        lang().flushStream();
        return bytes();
    }
    /// The bytes after the stream header line.
    std::vector<std::uint8_t> body()
    {
        const auto& all = flushed();
        std::size_t at = 0;
        while (at < all.size() && all[at] != '\n')
            ++at;
        return std::vector<std::uint8_t>(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, all.size())), all.end());
    }
};

/// The token dump of `bytes` checked as a whole stream.
inline std::string dump(const std::vector<std::uint8_t>& bytes)
{
    return drvtest::pclxl::dumpPclXl(bytes);
}

} // namespace xltest
