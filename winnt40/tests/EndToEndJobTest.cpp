// A job end to end per back-end, through the module's entry points: the
// document settings an application asks for (landscape, 3 copies, duplex)
// in a DEVMODE that DevQueryPrintEx accepts, a two-page job's events handing
// the DEVMODE back, and the job tool, in its own process, printing a job
// text with that DEVMODE; the printer's output checked and interpreted.
#include "DevModeFixture.h"

#include "GDevModeFileHeader.h"
#include "PageInterpreter.h"
#include "PrintedJobCheck.h"
#include "TempDir.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace nt40;

extern "C" {
// Declared by hand and called directly, so the test passes through the same entry points as the
// spooler and GDI would.
LONG DrvDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD) noexcept;
BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO*) noexcept;
INT DrvDocumentEvent(HANDLE, HDC, INT, ULONG, void*, ULONG, void*) noexcept;
}

namespace drvuitest {
namespace {

// The printing interface's values an application passes.
constexpr DWORD DM_OUT_BUFFER = 2, DM_IN_BUFFER = 8;
constexpr std::uint16_t DMORIENT_LANDSCAPE = 2, DMDUP_VERTICAL = 2;
constexpr std::uint32_t DM_ORIENTATION = GDriverDevMode::DM_ORIENTATION, DM_COPIES = GDriverDevMode::DM_COPIES,
                        DM_DUPLEX = GDriverDevMode::DM_DUPLEX;

// One row per printer language. The profile names the printer for the job tool, while the
// description builds the same printer for the calls in this process; the two must belong together.
struct Backend {
    const char* profile;
    drvtest::PrinterDescription (*description)();
    drvtest::PageInterpreter::Language language;
    std::vector<const char*> settingsShown; ///< landscape, copies, duplex
};

// Runs the job tool through the shell and appends its output and error text to the given string.
// Returns the exit code, or -1 if the pipe cannot be opened or the process did not exit normally.
// The shell splits the arguments, so paths in them must not contain spaces.
int runTool(const std::string& arguments, std::string& out)
{
    const std::string command = std::string(QVJOB_FILE) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    std::size_t n = 0;
    // The output is read to its end before the pipe is closed, because a tool with more to say
    // than the pipe holds would otherwise block. The byte count from fread keeps embedded nulls.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class EndToEndJob : public DevModeTest, public ::testing::WithParamInterface<Backend> {};

TEST_P(EndToEndJob, ALandscapeDuplexJobOfThreeCopiesPrints)
{
    const Backend& backend = GetParam();
    drvtest::PrinterDescription d = backend.description();
    // Duplex is set here for each back-end, so that the same document settings can be asked of all
    // three.
    d.duplexUnit = 1;
    d.duplexMaximum = 2;
    // The printer's defaults: portrait, one-sided, medium quality (the
    // quality code of the default resolution).
    d.documentDefaults = {{265, 0}, {253, 0}, {901, 0}};
    bindPrinter(d);
    ui_.reset(); // everything below goes through the module's entry points
    // The key service has to be in place before the first document event, since its log is
    // compared with the job's events further down.
    ASSERT_TRUE(state_->installModule(KEYSVC32_FILE, "libkeysvc32.so"));
    std::ofstream(state_->path() + "/keysvc32.txt") << "handle=41\n";

    // As an application asks: the size, the defaults, then its own choices
    // merged in.
    std::u16string name(testPrinter);
    // Without buffers and with mode 0 the call only reports how many bytes a DEVMODE of this
    // printer takes, public and private part together. Both buffers below are made that long.
    const LONG size = DrvDocumentProperties(nullptr, handle_, name.data(), nullptr, nullptr, 0);
    ASSERT_EQ(size, 1172);
    std::vector<std::uint8_t> wanted(static_cast<std::size_t>(size), 0);
    ASSERT_EQ(DrvDocumentProperties(nullptr, handle_, name.data(), reinterpret_cast<DEVMODEW*>(wanted.data()),
                                    nullptr, DM_OUT_BUFFER),
              IDOK);
    // Has to be looked at before the next statement sets the duplex bit itself; afterwards the bit
    // would say nothing about the printer.
    ASSERT_NE(dword(wanted, GDevModeView::offFields) & DM_DUPLEX, 0u) << "the printer offers no duplex";
    // The fields mask tells the driver which members of the input count. Without these bits the
    // three values written below could be ignored in the merge.
    setDword(wanted, GDevModeView::offFields,
             dword(wanted, GDevModeView::offFields) | DM_ORIENTATION | DM_COPIES | DM_DUPLEX);
    setWord(wanted, GDevModeView::offOrientation, DMORIENT_LANDSCAPE);
    setWord(wanted, GDevModeView::offCopies, 3);
    setWord(wanted, GDevModeView::offDuplex, DMDUP_VERTICAL);
    std::vector<std::uint8_t> dm(static_cast<std::size_t>(size), 0);
    // Input and output are separate buffers, so the checks that follow read what the driver merged
    // and not what the test wrote.
    ASSERT_EQ(DrvDocumentProperties(nullptr, handle_, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                    reinterpret_cast<DEVMODEW*>(wanted.data()), DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(word(dm, GDevModeView::offOrientation), DMORIENT_LANDSCAPE);
    EXPECT_EQ(word(dm, GDevModeView::offCopies), 3u);
    EXPECT_EQ(word(dm, GDevModeView::offDuplex), DMDUP_VERTICAL);

    DEVQUERYPRINT_INFO query{sizeof(DEVQUERYPRINT_INFO), 1, handle_, reinterpret_cast<DEVMODEW*>(dm.data()),
                             nullptr, 0, 0};
    EXPECT_EQ(DevQueryPrintEx(&query), TRUE);

    // A two-page job's events, as GDI sends them.
    HDC dc = winshim::gdi::createPrinterDC({2550, 3300, 300, 300, false, 1});
    // Sends the events with one printer handle and one device context, as the binding made by the
    // creation event has to serve the whole job.
    const auto event = [&](INT escape, ULONG cbIn = 0, void* in = nullptr, ULONG cbOut = 0, void* out = nullptr) {
        return DrvDocumentEvent(handle_, dc, escape, cbIn, in, cbOut, out);
    };
    // The creation input has four pointer-sized slots: driver name, device name, DEVMODE, and a
    // flag for an information context. Only the DEVMODE is given here.
    DEVMODEW* in[4] = {nullptr, nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), nullptr};
    DEVMODEW* copy = nullptr;
    // The driver answers through the output buffer with a pointer to its own DEVMODE, so the
    // buffer is the size of one pointer.
    ASSERT_EQ(event(DOCUMENTEVENT_CREATEDCPRE, sizeof in, in, sizeof copy, &copy), 1);
    ASSERT_NE(copy, nullptr);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(copy);
    // The bytes are copied out now because the next event hands the driver's DEVMODE back to be
    // released; the pointer must not be read after that.
    const std::vector<std::uint8_t> handed(bytes, bytes + dm.size());
    EXPECT_EQ(event(DOCUMENTEVENT_CREATEDCPOST, sizeof copy, &copy), 1);
    DOCINFOW info{sizeof(DOCINFOW), u"End to end", nullptr, nullptr, 0};
    // The start event expects the address of a pointer to the document information, hence the
    // extra variable.
    const DOCINFOW* pinfo = &info;
    EXPECT_EQ(event(DOCUMENTEVENT_STARTDOC, sizeof pinfo, &pinfo), 1);
    EXPECT_EQ(event(DOCUMENTEVENT_STARTDOCPOST), 0);
    // Each page sends a start and an end event; the two ends must show up as two ksEndPage calls
    // in the key service's log.
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(event(DOCUMENTEVENT_STARTPAGE), 1);
        EXPECT_EQ(event(DOCUMENTEVENT_ENDPAGE), 1);
    }
    EXPECT_EQ(event(DOCUMENTEVENT_ENDDOC), 0);
    EXPECT_EQ(event(DOCUMENTEVENT_ENDDOCPOST), 0);
    // An answer of 0 differs from a missing binding: the event after this one is answered -1
    // because the deletion has ended the binding.
    EXPECT_EQ(event(DOCUMENTEVENT_DELETEDC), 0);
    EXPECT_EQ(event(DOCUMENTEVENT_STARTPAGE), -1) << "the binding outlived the device context";
    DeleteDC(dc);
    std::string keyCalls;
    {
        std::ifstream log(state_->path() + "/keysvc32.log");
        // Each log line is cut at its opening parenthesis, so that only the order of the calls is
        // compared and not their arguments.
        for (std::string line; std::getline(log, line);)
            keyCalls += line.substr(0, line.find('(')) + " ";
    }
    EXPECT_EQ(keyCalls, "ksBeginJobEx ksEndPage ksEndPage ksEndJob ");
    // The DEVMODE handed back must still hold the merged settings, as these bytes are all that the
    // job tool gets to know of them.
    EXPECT_EQ(word(handed, GDevModeView::offOrientation), DMORIENT_LANDSCAPE);
    EXPECT_EQ(word(handed, GDevModeView::offCopies), 3u);
    EXPECT_EQ(word(handed, GDevModeView::offDuplex), DMDUP_VERTICAL);

    // The handed-back DEVMODE as a file, and the job tool in its own process.
    const std::string folder = state_->path() + "/job";
    std::filesystem::create_directories(folder);
    {
        // The inner block closes the DEVMODE file, and with it flushes the data, before the tool
        // opens it.
        const std::vector<std::uint8_t> file =
            devModeFileBytes(handed.data(), static_cast<std::uint32_t>(handed.size()));
        std::ofstream out(folder + "/job.dm", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // The rectangle is wide so that the first page shows its orientation; the ellipse on the
        // second has equal extents and could not.
        std::ofstream(folder + "/job.txt") << "document \"End to end\"\n"
                                              "page ; rect 300 300 1500 900 ; endpage\n"
                                              "page ; ellipse 600 600 1800 1800 ; endpage\n"
                                              "enddocument\n";
    }
    std::string said;
    const std::string output = folder + "/out.prn";
    // The tool gets a state folder of its own and shares nothing with this process but the files
    // named here. What it said is shown if it fails.
    ASSERT_EQ(runTool("run --state " + folder + "/state --printer " + backend.profile + " --devmode " + folder +
                          "/job.dm -o " + output + " " + folder + "/job.txt",
                      said),
              0)
        << said;
    // Printer data may contain bytes of any value, so the file is read in binary and passed on
    // with its length.
    std::ifstream in2(output, std::ios::binary);
    const std::vector<std::uint8_t> printed((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(printed.empty());

    // Checks the printed data as a stream of its language and yields a readable dump, in which the
    // three settings are then looked up by the spelling of that language.
    const drvtest::PrintedJobCheck check =
        drvtest::checkPrintedJob(backend.language, std::string_view(reinterpret_cast<const char*>(printed.data()),
                                                                    printed.size()));
    EXPECT_TRUE(check.ok) << check.complaint;
    const std::string& dump = check.dump;
    for (const char* shown : backend.settingsShown)
        EXPECT_NE(dump.find(shown), std::string::npos) << shown << "\n" << dump;

    // The checks so far read the data alone; those from here on need a program that renders it, so
    // they come last.
    DRV_REQUIRE_INTERPRETER(backend.language);
    const auto rendering = drvtest::PageInterpreter::render(backend.language, output, 30);
    EXPECT_TRUE(rendering.error.empty()) << rendering.error;
    EXPECT_TRUE(rendering.complaints.empty()) << rendering.output;
    // Two pages in three copies make six. This must hold before the first page is taken, since
    // front on an empty list is undefined.
    ASSERT_EQ(rendering.pages.size(), 6u) << rendering.output;
    // Landscape: read upright (a PCL printer feeds the sheet portrait, the
    // page's top along the left edge), the page and the first page's wide
    // rectangle both lie wide.
    drvtest::GreyPage first = rendering.pages.front();
    // The PostScript rendering already comes out upright; the PCL ones are turned first so that
    // one comparison serves all.
    if (backend.language != drvtest::PageInterpreter::Language::postScript)
        first = first.turnedClockwise();
    const drvtest::PixelBox ink = first.inkBounds();
    EXPECT_GT(first.width(), first.height());
    // The page's own shape is not enough: a portrait drawing on a landscape sheet would pass the
    // check before this one, so the ink has to be wider than tall too.
    EXPECT_GT(ink.right - ink.left, ink.bottom - ink.top);
}

// A DEVMODE file is outside input: a damaged one refuses the job.
TEST(DevModeFile, ADamagedFileRefusesTheJob)
{
    drvtest::TempDir folder{"devmodefile"};
    std::ofstream(folder.path() + "/job.txt") << "document ; page ; endpage ; enddocument\n";
    // The smallest DEVMODE used here is a bare public part: 220 bytes with no private data behind
    // it.
    std::vector<std::uint8_t> dm(220, 0);
    // Words are little-endian: bytes 64 and 65 give the specification version 0x0401, and byte 68
    // the size of the public part, 220.
    dm[64] = 0x01, dm[65] = 0x04, dm[68] = 220;
    // Writes a header and then the first bytes of the DEVMODE. The declared size and the number of
    // bytes kept are separate, so they can be made to disagree; kept must not exceed the buffer's
    // 220. The buffer is captured by reference, so later changes to it reach the next file.
    const auto file = [&](std::uint32_t declared, std::size_t kept, const char* magic = "QVDM") {
        GDevModeFileHeader header{};
        std::memcpy(header.magic, magic, 4);
        header.version = 1;
        header.headerSize = sizeof header;
        header.devModeSize = declared;
        std::ofstream out(folder.path() + "/job.dm", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        out.write(reinterpret_cast<const char*>(dm.data()), static_cast<std::streamsize>(kept));
    };
    // The same job runs each time, so the exit code depends on the DEVMODE file alone: 0 for a
    // printed job, 126 for a refused one.
    const auto run = [&] {
        std::string said;
        return runTool("--trace --state " + folder.path() + "/state --devmode " + folder.path() + "/job.dm " +
                           folder.path() + "/job.txt",
                       said);
    };
    // The undamaged file comes first, to show that the job itself prints and that the refusals
    // below are due to the file.
    file(220, 220);
    EXPECT_EQ(run(), 0);
    // The header declares 220 bytes but 219 follow, the closest case to a complete file.
    file(220, 219);
    EXPECT_EQ(run(), 126) << "shorter than declared";
    // The largest 32-bit size: adding the header's size to it in 32 bits would wrap round to a
    // small number, so the comparison with the file's length must not be made that way.
    file(0xFFFFFFFF, 220);
    EXPECT_EQ(run(), 126);
    // Declared and kept sizes agree, but 60 bytes end before the version at 64 and the size at 68,
    // so neither can be read.
    file(60, 60);
    EXPECT_EQ(run(), 126) << "no fields";
    // The size word becomes 0xFFFF: a public part of 65535 bytes in a file that holds 220,
    // although the header is correct.
    dm[68] = 0xFF, dm[69] = 0xFF;
    file(220, 220);
    EXPECT_EQ(run(), 126) << "public part past the file";
    file(220, 220, "XXXX");
    EXPECT_EQ(run(), 126);
}

// The strings expected for each back-end are the same three settings in its own terms: landscape,
// three copies and duplex. PCL XL and PCL 5e ask for duplex in the job header, PostScript in the
// page device.
INSTANTIATE_TEST_SUITE_P(Backends, EndToEndJob,
                         ::testing::Values(Backend{"mono-pclxl", &drvtest::PrinterFixture::monochromePclXl,
                                                   drvtest::PageInterpreter::Language::pclXl,
                                                   {"Orientation ubyte 1", "PageCopies uint16 3", "@PJL SET DUPLEX=ON"}},
                                           Backend{"colour-pcl5e", &drvtest::PrinterFixture::colourPcl5e,
                                                   drvtest::PageInterpreter::Language::pcl5e,
                                                   // The printer keeps the 90/270 turn (929):
                                                   // landscape from portrait 0 is 270.
                                                   {"ESC &l3O", "ESC &l3X", "@PJL SET DUPLEX=ON"}},
                                           Backend{"postscript", &drvtest::PrinterFixture::postScript,
                                                   drvtest::PageInterpreter::Language::postScript,
                                                   {"0 612 AE", "/NumCopies 3", "/Duplex true"}}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "mono-pclxl" becomes "mono_pclxl".
                             std::string n = info.param.profile;
                             for (char& c : n)
                                 if (c == '-')
                                     c = '_';
                             return n;
                         });

} // namespace
} // namespace drvuitest
