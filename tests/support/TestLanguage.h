#pragma once
// The test-only recording printer language: a back-end that writes a few
// plain bytes of its own for each job event, so that a job's output shows
// where the back-end's bytes land (between the PJL header and trailer) and
// in which order the events reached it. The trace printer profile of
// PrinterFixture uses it, as do the printer tests.

#include "GClassRegistration.h"
#include "GOutputChannel.h"
#include "GPassThroughCommand.h"
#include "GPrinterLanguage.h"

#include <cstdint>

namespace drvtest {

/// A back-end that writes "START\n", "PAGE\n", "\f" and "END\n" at document
/// start, page start, page end and document end, and the bytes of pass-through
/// blocks meant for it. Registered with the class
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

    /// Blocks meant for this back-end go out unchanged.
    std::int16_t visitPassThroughCommand(GPassThroughCommand* command) override
    {
        if (command->targetClassId() != testClassId || command->length() == 0)
            return 0;
        GOutputChannel* channel = outputChannel();
        if (!channel)
            return 601;
        std::uint32_t written = 0;
        return static_cast<std::int16_t>(channel->write(command->data(), command->length(), written));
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

/// Keeps TestLanguage registered with the class factory while it lives, so
/// that a stored chain holding it can be restored.
class TestLanguageRegistration {
public:
    TestLanguageRegistration() { TestLanguage::registerWithFactory(); }
    ~TestLanguageRegistration() { TestLanguage::unregisterFromFactory(); }
    TestLanguageRegistration(const TestLanguageRegistration&) = delete;
    TestLanguageRegistration& operator=(const TestLanguageRegistration&) = delete;
};

} // namespace drvtest
