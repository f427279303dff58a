#pragma once
// What the PostScript tests share: a writer callback that keeps the bytes,
// jobs played through the fixture's PostScript printer, and Ghostscript as
// an outside oracle.

#include "CaptureChannel.h"
#include "GCommandRef.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GMedia.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPassThroughCommand.h"
#include "GPeripheralComposite.h"
#include "GPostScript.h"
#include "GPrinter.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "PSLIB.h"
#include "PageInterpreter.h"
#include "PrinterFixture.h"
#include "StoredForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace pstest {

/// Keeps what the writer hands over; counts the calls.
struct Capture : PSLIBCallback {
    std::string bytes;
    int calls = 0;
    GDitherMatrix* ditherMatrix() override { return nullptr; }
    std::int32_t writeOutput(const std::uint8_t* b, std::uint32_t n) override
    {
        ++calls;
        bytes.append(reinterpret_cast<const char*>(b), n);
        return 0;
    }
};

/// The writer's bytes so far: flushed and still buffered.
inline std::string allOf(PSLIB& w, Capture& c)
{
    return c.bytes + std::string(reinterpret_cast<const char*>(w.buffer()), w.length());
}

struct Setting {
    std::uint32_t key;
    std::int16_t value;
};

inline GState* stateWith(std::uint32_t key, const std::vector<Setting>& settings, GMedia* medium = nullptr)
{
    auto* state = new GState(key);
    for (const Setting& s : settings)
        state->append(new GValueAttribute(s.value, s.key));
    if (medium)
        state->append(medium);
    return state;
}

/// A Letter medium at 600 dpi under page member 259.
inline GMedia* letter(const char* mediaType = nullptr)
{
    return new GMedia("Letter", GPoint(5100, 6600), GPoint(4800, 6300), GPoint(150, 150), 0, 1, 600, 600, 259, 0,
                      nullptr, mediaType);
}

inline std::uint16_t errorOf(const GCommandRef& result)
{
    auto* error = dynamic_cast<GErrorCommand*>(result.get());
    return error ? error->errorCode() : 0;
}

/// The fixture's PostScript printer, stored and restored as the driver
/// keeps it, playing jobs into a capture channel lent to each document start.
class PsPrinter {
public:
    PsPrinter()
    {
        drvtest::PrinterDescription printer = drvtest::PrinterFixture::postScript();
        printer.deviceFonts.clear(); // each test gives the printer the resident fonts it needs
        std::unique_ptr<GPrinter> built(drvtest::PrinterFixture::buildPrinter(printer));
        GPeripheralComposite chain;
        chain.append(built.release());
        bool ok = false;
        root_.reset(drvtest::restoreRecord(drvtest::storeRecord(&chain), RWStreamFormat::binary, &ok));
        chain_ = dynamic_cast<GPeripheralComposite*>(root_.get());
        EXPECT_TRUE(ok && chain_);
    }

    GPrinter* printer() const { return chain_ ? dynamic_cast<GPrinter*>(chain_->childAt(0)) : nullptr; }
    /// The installed back-end.
    GPostScript* backEnd() const
    {
        GPrinter* p = printer();
        return p ? dynamic_cast<GPostScript*>(p->language()) : nullptr;
    }

    /// Plays one command; its error code (0 when none).
    std::uint16_t play(GCommand* command)
    {
        GCommandRef in(command);
        return errorOf(GCommandRef(chain_->process(in.get())));
    }

    /// A document start with the settings and further members (adopted).
    std::uint16_t start(const std::vector<Setting>& settings, const char16_t* name = u"Quarterly report",
                        const std::vector<GObject*>& members = {})
    {
        if (!channel.isJobOpen())
            channel.startJob(u"", 0);
        GState* state = stateWith(246, settings);
        for (GObject* member : members)
            state->append(member);
        auto* command = new GDocumentStart(RWWString(name), u"", nullptr, state, 0);
        command->setOutputChannel(&channel);
        GCommandRef held(command);
        const std::uint16_t code = play(command);
        (void)command->takeOutputChannel();
        return code;
    }
    std::uint16_t page(const std::vector<Setting>& settings = {}, GMedia* medium = nullptr)
    {
        return play(new GPageStart(stateWith(256, settings, medium ? medium : letter()), 0));
    }
    std::uint16_t pageEnd() { return play(new GPageEnd()); }
    std::uint16_t end() { return play(new GDocumentEnd()); }
    std::uint16_t raw(const std::string& text, std::uint16_t target = 768)
    {
        return play(new GPassThroughCommand(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            static_cast<std::uint16_t>(text.size()), target, 0));
    }

    std::string output() const { return std::string(channel.bytes().begin(), channel.bytes().end()); }

    drvtest::CaptureChannel channel;

private:
    std::unique_ptr<RWCollectable> root_;
    GPeripheralComposite* chain_ = nullptr;
};

/// The PostScript part of a job: from the first "%!" or "%%" to the end
/// of "%%EOF" with what follows on its line.
inline std::string postScriptOf(const std::string& job)
{
    std::size_t from = job.find("%!");
    if (from == std::string::npos)
        from = job.find("%%Trailer");
    // Ctrl-D and the TBCP switch belong to the job.
    while (from != std::string::npos && from > 0 && (job[from - 1] == '\x04' || job[from - 1] == 'M' ||
                                                     job[from - 1] == '\x01'))
        --from;
    std::size_t to = job.rfind("%%EOF\r\n");
    if (from == std::string::npos || to == std::string::npos)
        return job;
    to += 7;
    if (to < job.size() && job[to] == '\x04')
        ++to;
    return job.substr(from, to - from);
}

// ---- Ghostscript -------------------------------------------------------------------

struct GsRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// Skips when Ghostscript is missing, fails instead when CI=true.
#define PS_REQUIRE_GS() DRV_REQUIRE_INTERPRETER(::drvtest::PageInterpreter::Language::postScript)

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Runs gs over `job` (TBCP-decoded by the caller when needed) with the
/// device options, then prints the operand count and the dictionary count.
inline GsRun runGs(const std::string& job, const std::string& options)
{
    drvtest::TempDir dir("gs");
    const std::string input = dir / "job.ps";
    std::ofstream(input, std::ios::binary) << job;
    const std::string command = "cd '" + dir.path() + "' && gs -dSAFER -dBATCH -dNOPAUSE " + options + " '" +
                                input + "' -c \"count == countdictstack ==\" >'" + (dir / "out") + "' 2>'" +
                                (dir / "err") + "'";
    GsRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(dir / "out");
    run.err = readFile(dir / "err");
    return run;
}

/// Success when gs ran the job cleanly and left 0 operands and 3 dictionaries.
inline ::testing::AssertionResult runsClean(const GsRun& run)
{
    if (run.exitCode != 0 || run.out.find("Error:") != std::string::npos ||
        run.err.find("Error:") != std::string::npos)
        return ::testing::AssertionFailure() << "gs exit " << run.exitCode << "\n" << run.out << run.err;
    if (run.out.size() < 4 || run.out.substr(run.out.size() - 4) != "0\n3\n")
        return ::testing::AssertionFailure() << "stacks left: " << run.out;
    return ::testing::AssertionSuccess();
}

} // namespace pstest
