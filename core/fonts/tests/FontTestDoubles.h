#pragma once
// Test doubles of the font tests: a table-driven glyph source and a font
// implementation that records what it is asked to prepare. Both register
// with the class factory under test ids while a FontTestRegistration lives.

#include "GClassRegistration.h"
#include "GFontGlyphSource.h"
#include "GFontImp.h"
#include "GTextString.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fonttest {

class FakeGlyphSource : public GFontGlyphSource {
public:
    static constexpr RWClassID testClassId = 0x7E41;

    // A code missing here is reported as width -1 by a range query, but makes charWidth return 0
    // and leave its output untouched.
    std::map<std::uint16_t, std::int16_t> widths; ///< codes the font answers
    bool rangeAnswers = true;                     ///< widthsForRange succeeds
    std::vector<std::uint16_t> charQueries;       ///< codes asked by charWidth
    std::vector<std::pair<std::uint16_t, std::uint16_t>> rangeQueries;
    // Both cell height methods append three values per call to this one list, so two calls leave
    // six. Their fixed results, 11 and 22, tell which one answered.
    std::vector<std::int32_t> cellQueries; ///< cell height, a, b per call

    static RWCollectable* create() { return new FakeGlyphSource; }
    RWCollectable* newSpecies() const override { return new FakeGlyphSource; }
    // Unlike newSpecies(), a copy takes along the widths and the queries logged so far.
    RWCollectable* copy() const override { return new FakeGlyphSource(*this); }
    RWClassID isA() const override { return testClassId; }

    std::int32_t widthsForRange(std::uint32_t, std::uint16_t first, std::uint16_t last,
                                std::span<std::int16_t> out) override
    {
        // Logged before the checks, so refused queries are recorded too.
        rangeQueries.emplace_back(first, last);
        // The output must fit exactly: codes 32 to 34 need 34 - 32 + 1 = 3 slots.
        if (!rangeAnswers || out.size() != std::size_t{last} - first + 1u)
            return 0;
        // The counter is wider than the codes. A 16-bit one would wrap to 0 after 0xFFFF and never
        // end when last is 0xFFFF.
        for (std::uint32_t c = first; c <= last; ++c) {
            auto it = widths.find(static_cast<std::uint16_t>(c));
            out[c - first] = it == widths.end() ? std::int16_t{-1} : it->second;
        }
        return 1;
    }
    std::int32_t charWidth(std::uint32_t, std::uint16_t code, std::int16_t& width) override
    {
        charQueries.push_back(code);
        auto it = widths.find(code);
        if (it == widths.end())
            return 0;
        width = it->second;
        return 1;
    }
    std::int32_t queryAtCellHeight1(std::uint32_t, std::int16_t cell, std::int32_t a, std::int32_t b) override
    {
        cellQueries.insert(cellQueries.end(), {cell, a, b});
        return 11;
    }
    std::int32_t queryAtCellHeight2(std::uint32_t, std::int16_t cell, std::int32_t a, std::int32_t b) override
    {
        cellQueries.insert(cellQueries.end(), {cell, a, b});
        return 22;
    }
};

class TestFontImp : public GFontImp {
public:
    static constexpr RWClassID testClassId = 0x7E42;

    TestFontImp() = default;
    TestFontImp(std::uint32_t handle, const GFontInfo& info, const GFontRequest& request,
                bool* deleted = nullptr)
        : GFontImp(handle, info, request), deleted_(deleted)
    {
    }
    ~TestFontImp() override
    {
        // The flag belongs to the test and has to outlive this object. It lets a test see when the
        // last owner let go.
        if (deleted_)
            *deleted_ = true;
    }

    static RWCollectable* create() { return new TestFontImp; }
    RWCollectable* newSpecies() const override { return new TestFontImp; }
    // Returns a blank object without handle, metrics, log or flag, so destroying a copy does not
    // set the original's flag.
    RWCollectable* copy() const override { return new TestFontImp; }
    RWClassID isA() const override { return testClassId; }

    std::uint16_t downloadKinds() const override { return bitmapGlyphs; }
    std::int32_t isComplete() const override { return 1; }
    void adoptResources(GFontImp* other) override
    {
        // A null argument is logged as -2, to stand apart from a real glyph count.
        log.push_back("adopt " + std::to_string(other ? other->glyphCount() : -2));
    }
    std::int32_t prepareDownload() override
    {
        log.push_back("download");
        return downloadResult;
    }
    std::int32_t prepareGlyph(std::uint16_t code, std::int32_t characterSet) override
    {
        log.push_back("glyph " + std::to_string(code) + " set " + std::to_string(characterSet));
        // The request is logged even when it fails. Until a test changes failingCode, only code
        // 0xFFFF is refused.
        return code == failingCode ? 0 : 1;
    }
    std::int32_t prepareRange(std::uint16_t kinds, std::int32_t characterSet) override
    {
        log.push_back("range " + std::to_string(kinds) + " set " + std::to_string(characterSet));
        // Ranges return 5 and texts 6, so a caller's result shows which path it took.
        return 5;
    }
    std::int32_t prepareText(const GTextString& text, std::uint16_t kinds) override
    {
        log.push_back("text " + std::to_string(text.length()) + " kinds " + std::to_string(kinds));
        return 6;
    }

    std::vector<std::string> log;
    std::int32_t downloadResult = 1;
    std::uint16_t failingCode = 0xFFFF;

private:
    bool* deleted_ = nullptr;
};

/// Registers both doubles for the scope.
class FontTestRegistration {
public:
    FontTestRegistration()
    {
        GClassRegistration::add(&FakeGlyphSource::create, FakeGlyphSource::testClassId, "FakeGlyphSource");
        GClassRegistration::add(&TestFontImp::create, TestFontImp::testClassId, "TestFontImp");
    }
    ~FontTestRegistration()
    {
        GClassRegistration::remove(FakeGlyphSource::testClassId, "FakeGlyphSource");
        GClassRegistration::remove(TestFontImp::testClassId, "TestFontImp");
    }
    // A copy would remove the same registrations a second time when destroyed.
    FontTestRegistration(const FontTestRegistration&) = delete;
    FontTestRegistration& operator=(const FontTestRegistration&) = delete;
};

} // namespace fonttest
