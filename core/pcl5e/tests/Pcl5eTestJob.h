/*
 * Turns short descriptions of a printer and of a page into a running PCL 5e back-end whose output
 * a test reads as a string. configurationFor converts a Backend into the configuration the
 * language object is built with; pageState, with letter for the medium, converts a PageSetup into
 * the state a page start carries. Job joins the two: a test plays the document start, then a page
 * start, then its graphics, and looks at the bytes the channel captured. Bytes still held in the
 * language's buffer are seen through flushed, not through bytes.
 */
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
#include "GSettingKeys.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "LanguageTestJob.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "MPersistentComposite.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pcl5etest {

// Kept apart from the text after it because a hexadecimal escape swallows the hex digits that
// follow: "\x1bE" would be read as one oversized character, while ESC + "E" gives two.
inline const std::string ESC = "\x1b";

struct Backend {
    std::vector<std::uint32_t> capabilities;
    // False leaves the size table out; true with an empty sizeCommands gives a table without
    // entries, which is a different case.
    bool sizeTable = true;
    std::vector<std::pair<std::int16_t, std::string>> sizeCommands{{1, "#1B&l2A"}};
    std::vector<std::pair<std::string, std::int16_t>> mediaTypes; // none: no table 196
    std::optional<std::uint8_t> ditherWidth;
    bool customBounds = false;
    /// Further configuration members.
    std::function<void(GConfiguration*)> more;

    // Changes this object and returns a reference to it, so calls chain on a temporary as in
    // Backend().caps({0}). Copy the result into a Backend or pass it straight to Job: a reference
    // bound to it would outlive the temporary.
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
    // In dots. The printable width stays 4800 of 5100, so 75 leaves 225 at the right, and a value
    // above 300 would push the printable area off the paper.
    std::int32_t left = 75;
    std::int16_t mediumTurn = 0;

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
    /// The medium as the render session turns it for the page.
    PageSetup& mediumTurned(std::int16_t degrees)
    {
        mediumTurn = degrees;
        return *this;
    }
};

inline GConfiguration* configurationFor(const Backend& s)
{
    auto* config = new GConfiguration(SettingKey::configuration);
    if (!s.capabilities.empty()) {
        auto* caps = new GCapabilities(SettingKey::capabilities, 32);
        for (std::uint32_t bit : s.capabilities)
            caps->setBit(bit);
        config->append(caps);
    }
    if (s.sizeTable) {
        auto* table = new MAssociationList(SettingKey::pageSizeTable);
        for (const auto& [code, text] : s.sizeCommands)
            table->replace(new MPersistentAssociation(new GValueAttribute(code, 0),
                                                      new GSelectionString(text.c_str(), code, 0), 0));
        config->append(table);
    }
    if (!s.mediaTypes.empty()) {
        auto* table = new MAssociationList(SettingKey::mediaTypeTable);
        for (const auto& [name, number] : s.mediaTypes)
            table->replace(new MPersistentAssociation(new GStringAttribute(name.c_str(), 0),
                                                      new GValueAttribute(number, 0), 0));
        config->append(table);
    }
    if (s.ditherWidth) {
        auto* list = new MPersistentComposite(SettingKey::ditherMatrices);
        // One threshold for each cell of a matrix two rows high: a width of 16 gives 32 bytes, all
        // 128. The same bytes serve both resolutions.
        const std::vector<std::uint8_t> thresholds(static_cast<std::size_t>(*s.ditherWidth) * 2, 128);
        list->append(new GDitherMatrix(*s.ditherWidth, 2, thresholds.data(), 300, 0));
        list->append(new GDitherMatrix(*s.ditherWidth, 2, thresholds.data(), 600, 0));
        config->append(list);
    }
    if (s.customBounds) {
        auto* pool = new GMediaPool(SettingKey::mediaPool);
        // 9 by 14 inches at 600 dpi (5400 / 600, 8400 / 600), printable to its edges.
        pool->append(new GMedia("Bounds", GPoint(5400, 8400), GPoint(5400, 8400), GPoint(0, 0), 0,
                                GPcl5e::customBoundsSizeCode, 600, 600, SettingKey::defaultMedium));
        config->append(pool);
    }
    // Runs last, so the callback finds the members above already in place.
    if (s.more)
        s.more(config);
    return config;
}

// Letter at 600 dpi: 5100 x 6600 dots, printable 4800 x 6300 from (left, 75).
// A medium turned sideways has its sizes and margins exchanged.
inline GMedia* letter(const PageSetup& p)
{
    // An empty name becomes null, not an empty string. Otherwise the pointer refers into p and is
    // good while p lives.
    const char* type = p.mediaType.empty() ? nullptr : p.mediaType.c_str();
    if (p.mediumTurn == 90 || p.mediumTurn == 270)
        return new GMedia("Letter", GPoint(6600, 5100), GPoint(6300, 4800), GPoint(75, p.left), p.mediumTurn,
                          p.sizeCode, 600, 600, 259, 0, nullptr, type);
    return new GMedia("Letter", GPoint(5100, 6600), GPoint(4800, 6300), GPoint(p.left, 75), p.mediumTurn,
                      p.sizeCode, 600, 600, 259, 0, nullptr, type);
}

inline GState* pageState(const PageSetup& p)
{
    auto* state = new GState(SettingKey::pageState);
    state->append(letter(p));
    state->append(new GValueAttribute(p.orientation, 265));
    // Unset values are left out of the state, so a page that asks for one copy differs from a page
    // that says nothing about copies.
    if (p.paperSource)
        state->append(new GValueAttribute(*p.paperSource, 258));
    if (p.copies)
        state->append(new GValueAttribute(*p.copies, 257));
    return state;
}

inline GState* documentState(const std::vector<std::pair<std::uint32_t, std::int16_t>>& values,
                             std::optional<std::int16_t> resolution = std::nullopt)
{
    return drvtest::documentStateOf(values, resolution);
}

inline std::uint16_t errorOf(GCommand* result)
{
    return drvtest::errorCodeOf(result);
}

// One back-end and one job on a capturing channel the document start lends.
class Job : public drvtest::LanguageTestJob<GPcl5e> {
public:
    explicit Job(const Backend& setup = Backend())
        : LanguageTestJob(std::make_unique<GPcl5e>("PCL5E", nullptr, configurationFor(setup), 101, 64, 6, 2))
    {
    }

    std::uint16_t start(const std::vector<std::pair<std::uint32_t, std::int16_t>>& settings = {},
                        std::optional<std::int16_t> resolution = std::nullopt)
    {
        return startWith(documentState(settings, resolution));
    }
    std::uint16_t page(const PageSetup& p = PageSetup()) { return play(new GPageStart(pageState(p), 0)); }

    // Does not flush, so it fits after the end of a job; in the middle of one, use flushed.
    std::string bytes() const { return std::string(channel().bytes().begin(), channel().bytes().end()); }
    /// Everything written so far, the buffer flushed first.
    std::string flushed()
    {
        // Captured bytes accumulate over the whole job, so a size taken from an earlier call still
        // marks where later output starts.
        lang().flush();
        return bytes();
    }
};

// Steps on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
inline std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace pcl5etest
