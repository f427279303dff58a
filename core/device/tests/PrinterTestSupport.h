#pragma once
// What the printer tests share: a printer language that writes a few plain
// bytes of its own (so that a job's file shows where the back-end's output
// lands between the PJL header and trailer), and builders of settings.

#include "GClassRegistration.h"
#include "GOutputChannel.h"
#include "GPrinterLanguage.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace printertest {

/// A back-end that writes "START\n", "PAGE\n", "\f" and "END\n" at document
/// start, page start, page end and document end. Registered with the class
/// factory under an id of its own while a test needs to restore it.
class TestLanguage : public GPrinterLanguage {
public:
    static constexpr RWClassID testClassId = 0x7E10;
    static constexpr const char* factoryName = "TestPrinterLanguage";

    TestLanguage() = default;
    TestLanguage(const RWCString& name, std::uint32_t key)
        : GPrinterLanguage(name, nullptr, nullptr, key, 64, 6, 2)
    {
    }
    TestLanguage(const TestLanguage&) = default;

    static RWCollectable* create() { return new TestLanguage; }
    static void registerWithFactory() { GClassRegistration::add(&create, testClassId, factoryName); }
    static void unregisterFromFactory() { GClassRegistration::remove(testClassId, factoryName); }

    RWCollectable* newSpecies() const override { return new TestLanguage; }
    RWCollectable* copy() const override { return new TestLanguage(*this); }
    RWClassID isA() const override { return testClassId; }
    int isKindOf(RWClassID id) const override { return id == testClassId || GPrinterLanguage::isKindOf(id); }

    GCommand* process(GCommand* command) override { return processAsBackEnd(command); }
    std::int16_t visitDocumentStart(GDocumentStart* command) override
    {
        if (const std::int16_t code = GPrinterLanguage::visitDocumentStart(command); code != 0)
            return code;
        setInDocument();
        return write("START\n");
    }
    std::int16_t visitPageStart(GPageStart*) override
    {
        setInPage();
        return write("PAGE\n");
    }
    std::int16_t visitPageEnd(GPageEnd*) override
    {
        setInDocument();
        return write("\f");
    }
    std::int16_t visitDocumentEnd(GDocumentEnd*) override
    {
        setIdle();
        setDocumentStarted(0);
        return write("END\n");
    }

    void removeFont(const RWCString&) override {}
    void setPenPattern(GRasterPaint*) override {}
    void setPenColor(GColorPaint*) override {}
    void setBrushPattern(GRasterPaint*) override {}
    void setBrushColor(GColorPaint*) override {}

private:
    std::int16_t write(const char* text)
    {
        GOutputChannel* channel = outputChannel();
        if (!channel)
            return 601;
        std::uint32_t written = 0;
        return static_cast<std::int16_t>(channel->writeString(text, written));
    }
};

/// One document setting: a value or a text under its key.
struct Setting {
    std::uint32_t key;
    std::variant<std::int16_t, std::string> value;
};

/// A document state (key 246) holding the settings.
inline GState* documentState(const std::vector<Setting>& settings)
{
    auto* state = new GState(246);
    for (const Setting& s : settings) {
        if (const auto* v = std::get_if<std::int16_t>(&s.value))
            state->append(new GValueAttribute(*v, s.key));
        else
            state->append(new GStringAttribute(RWCString(std::get<std::string>(s.value)), s.key));
    }
    return state;
}

} // namespace printertest
