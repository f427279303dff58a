// A printer's damaged state end to end, through both tools: each damage of
// its data, DEVMODE or printer file is said, naming the file (and the value
// that does not read), the file as found is kept beside it, a job prints
// what still reads, and the sheet's next OK writes over only what did not.
// And a change the sheet saves into a state folder that cannot take it (a
// read-only or a full one) ends the run with 124, naming the file and why.
#include "SheetToolSupport.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace uisheet {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

const std::string printerFolder = "/spool/printers/qv mono-pclxl/";

/// A tool's path run under a time limit: a tool waiting on a FIFO in the
/// state folder fails the test rather than hanging it.
std::string bounded(const char* tool)
{
    return std::string("timeout -k 10 120 ") + tool;
}

/// A mono-pclxl printer in `state` as its users left it: a stapler
/// installed and A4 assigned to the second tray on the device sheet, a
/// quick set saved on the document sheet.
void setUpPrinter(const std::string& f, const std::string& state)
{
    writeFile(f + "/device.sheet", "page 7000\nchoose 7033 \"R6218 stapler\"\n"
                                   "page 12000\nselect 12003 1\nchoose 12006 \"A4\"\nok\n");
    writeFile(f + "/quickset.sheet", "page 3000\ntype 1011 \"Mine\"\nclick 1012\nok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH,
                         "--state " + state + " --printer mono-pclxl --device " + f + "/device.sheet", said),
              0)
        << said;
    ASSERT_EQ(
        runProgram(UISHEET_PATH, "--state " + state + " --printer mono-pclxl " + f + "/quickset.sheet", said),
        0)
        << said;
}

/// A regular file's bytes; empty for anything else (a FIFO would wait).
std::string readRegular(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec)) ? readFile(path) : std::string();
}

/// What a one-page job prints on the printer of `state`: its paper and
/// source as the trace names them; `said` gets all the job tool wrote.
std::string printed(const std::string& f, const std::string& state, std::string& said)
{
    const int status = runProgram(
        bounded(QVJOB_PATH), "--trace --state " + state + " --printer mono-pclxl " + f + "/job.txt", said);
    EXPECT_EQ(status, 0) << said;
    const std::size_t at = said.find("PageStart media=");
    if (at == std::string::npos)
        return said;
    const std::string line = said.substr(at, said.find('\n', at) - at);
    const std::size_t media = line.find("media=");
    const std::size_t source = line.find("source=");
    return line.substr(media, line.find(' ', media) - media) + " " +
           (source == std::string::npos ? "" : line.substr(source));
}

/// The lines of data.txt text holding the value `name` (its chunks too).
std::string valueLines(const std::string& data, const std::string& name)
{
    std::string out;
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t end = data.find('\n', at);
        const std::string line = data.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        if (line.starts_with("\t" + name + "\t") || line.starts_with("\t" + name + ":"))
            out += line;
        at = end == std::string::npos ? data.size() : end + 1;
    }
    return out;
}

// ---- Damages: each changes the printer folder's files as found --------------------------------

/// Two hex digits of a value's first chunk changed: its lines stay well
/// formed, its contents do not read.
template <const char* Value> void garbleValue(const std::string& folder)
{
    std::string data = readFile(folder + "data.txt");
    const std::size_t at = data.find(std::string("\t") + Value + ":0\t3\t");
    ASSERT_NE(at, std::string::npos) << Value;
    data.replace(at + std::string(Value).size() + 6, 2, "58");
    writeFile(folder + "data.txt", data);
}
constexpr char watermarks[] = "366";
constexpr char pool[] = "QuicksetPool";

/// One hex digit of the device group's second chunk gone: that line does
/// not read, and the value it belongs to is left without it.
void cutChunkLine(const std::string& folder)
{
    std::string data = readFile(folder + "data.txt");
    const std::size_t at = data.find("\t365:1\t3\t");
    ASSERT_NE(at, std::string::npos);
    data.erase(at + 10, 1);
    writeFile(folder + "data.txt", data);
}

void emptyData(const std::string& folder)
{
    writeFile(folder + "data.txt", "");
}

void emptyDevMode(const std::string& folder)
{
    writeFile(folder + "devmode.bin", "");
}

/// Cut inside the driver's part: the public part is whole.
void cutDevMode(const std::string& folder)
{
    writeFile(folder + "devmode.bin", readFile(folder + "devmode.bin").substr(0, 600));
}

/// Two bytes inside the compressed settings changed: every size and header
/// word stays this driver's.
void garbleDevModeSettings(const std::string& folder)
{
    std::string bytes = readFile(folder + "devmode.bin");
    ASSERT_EQ(bytes.size(), 1172u);
    bytes[300] = static_cast<char>(bytes[300] ^ 0xFF);
    bytes[301] = static_cast<char>(bytes[301] ^ 0xFF);
    writeFile(folder + "devmode.bin", bytes);
}

void dataAsFifo(const std::string& folder)
{
    fs::remove(folder + "data.txt");
    ASSERT_EQ(::mkfifo((folder + "data.txt").c_str(), 0644), 0);
}

/// devmode.bin a link to a file outside the printer's folder (in the
/// state folder, as elsewhere.bin).
void devModeAsLink(const std::string& folder)
{
    fs::rename(folder + "devmode.bin", folder + "../../../elsewhere.bin");
    fs::create_symlink("../../../elsewhere.bin", folder + "devmode.bin");
}

void hugePrinterIni(const std::string& folder)
{
    writeFile(folder + "printer.ini", readFile(folder + "printer.ini") + std::string(1100000, 'x'));
}

/// A printed page as the trace names it: A4 from the DEVMODE, its tray
/// from the assignment.
const std::string tray = "media=A4/0 source=3";

/// How the file as found is kept beside it: its bytes as read, or itself
/// moved aside (a FIFO, a link, a file too large).
enum class Kept { asRead, fifo, link, moved };

struct DamageCase {
    const char* name;
    const char* file;                   ///< in the printer's folder
    void (*damage)(const std::string&); ///< given the printer's folder
    std::vector<std::string> said;      ///< by the job, after "FILE is damaged: "
    std::string printed;                ///< then
    const char* sheet;                  ///< whose OK comes next: "document" or "device"
    std::string printedAfterOk;
    Kept kept;
    std::vector<std::string> keptByOk; ///< values the OK leaves as found
};

const DamageCase damageCases[] = {
    {"a watermark value well formed but garbled",
     "data.txt",
     garbleValue<watermarks>,
     {"its value \"366\" does not read: the watermark definitions are the defaults; its other values are "
      "kept"},
     tray,
     "document",
     tray,
     Kept::asRead,
     {"365", "368", "QuicksetPool"}},
    {"a line garbled inside the device group's value",
     "data.txt",
     cutChunkLine,
     {"1 line does not read and is left out", "its value \"365\" does not read: the installed options and "
                                              "tray assignments are the printer's defaults"},
     "media=A4/0 source=19",
     "device",
     "media=A4/0 source=19",
     Kept::asRead,
     {"366", "368", "QuicksetPool"}},
    // The job reads no quick set; the sheet says it, and keeps the pool as found.
    {"the quick-set pool well formed but garbled",
     "data.txt",
     garbleValue<pool>,
     {},
     tray,
     "document",
     tray,
     Kept::asRead,
     {"365", "366", "368", "QuicksetPool"}},
    {"data.txt of 0 bytes",
     "data.txt",
     emptyData,
     {"it is empty: no value of it is kept"},
     "media=A4/0 source=19",
     "document",
     "media=A4/0 source=19",
     Kept::asRead,
     {}},
    // Letter until the device sheet's OK stores a DEVMODE; the tray assignment stays.
    {"devmode.bin of 0 bytes",
     "devmode.bin",
     emptyDevMode,
     {"it is empty: the printer's default DEVMODE is used"},
     "media=Letter/0 source=1",
     "device",
     tray,
     Kept::asRead,
     {"365", "366", "368", "QuicksetPool"}},
    {"devmode.bin cut inside the driver's part",
     "devmode.bin",
     cutDevMode,
     {"its public part (paper, orientation, copies) is kept"},
     tray,
     "device",
     tray,
     Kept::asRead,
     {"365", "366", "368", "QuicksetPool"}},
    {"devmode.bin garbled inside its compressed settings",
     "devmode.bin",
     garbleDevModeSettings,
     {"its driver's settings do not read; its public part (paper, orientation, copies) is kept"},
     tray,
     "device",
     tray,
     Kept::asRead,
     {"365", "366", "368", "QuicksetPool"}},
    {"data.txt a FIFO",
     "data.txt",
     dataAsFifo,
     {"it cannot be read (a FIFO): no value of it is kept"},
     "media=A4/0 source=19",
     "document",
     "media=A4/0 source=19",
     Kept::fifo,
     {}},
    {"devmode.bin a symbolic link",
     "devmode.bin",
     devModeAsLink,
     {"it cannot be read (a symbolic link): the printer's default DEVMODE is used"},
     "media=Letter/0 source=1",
     "device",
     tray,
     Kept::link,
     {"365", "366", "368", "QuicksetPool"}},
    {"printer.ini over its size limit",
     "printer.ini",
     hugePrinterIni,
     {"it cannot be read (larger than 1 MB): the printer is not found until it is added again"},
     tray,
     "document",
     tray,
     Kept::moved,
     {"365", "366", "368", "QuicksetPool"}},
};

/// The file as found, beside `file` as `kept` says.
void expectKept(const std::string& file, Kept kept, const std::string& found)
{
    switch (kept) {
    case Kept::asRead:
        EXPECT_EQ(readRegular(file + ".damaged"), found);
        break;
    case Kept::fifo:
        EXPECT_TRUE(fs::is_fifo(file + ".damaged"));
        break;
    case Kept::link:
        EXPECT_TRUE(fs::is_symlink(file + ".damaged"));
        break;
    case Kept::moved:
        EXPECT_EQ(readRegular(file + ".damaged").size(), found.size());
        break;
    }
}

// Every damage is said once a run, naming the file and, for a value that
// does not read, the value; the file as found is kept beside it (a file
// refused whole is moved there, so nothing written later replaces it). The
// job prints what reads, and the next OK writes over only what did not:
// the values it leaves as found are named in `keptByOk`.
TEST(StateDamage, APrinterPrintsWhatReadsAndTheNextOkKeepsTheRest)
{
    drvtest::TempDir folder{"statedamage"};
    const std::string f = folder.path();
    setUpPrinter(f, f + "/base");
    writeFile(f + "/job.txt", "document \"T\"\npage ; rect 300 300 900 900 ; endpage\nenddocument\n");
    writeFile(f + "/document.sheet", "page 3000\nok\n");
    writeFile(f + "/device.sheet", "page 7000\nok\n");
    for (const DamageCase& c : damageCases) {
        SCOPED_TRACE(c.name);
        const std::string state = f + "/state";
        fs::remove_all(state);
        fs::copy(f + "/base", state, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        const std::string printer = state + printerFolder;
        const std::string file = printer + c.file;
        c.damage(printer);
        // As found: the bytes of a file still regular (a refused one's are not read).
        const std::string found =
            c.kept == Kept::moved ? std::string(fs::file_size(file), '?') : readRegular(file);
        const std::string foundData = readRegular(printer + "data.txt");

        std::string said;
        EXPECT_EQ(printed(f, state, said), c.printed);
        for (const std::string& part : c.said) {
            EXPECT_TRUE(contains(said, file + " is damaged: ") && contains(said, part)) << said;
        }
        if (!c.said.empty()) {
            const std::string tail = c.kept == Kept::asRead
                                         ? "; the file as found is kept as " + file + ".damaged"
                                         : "; the file as found is moved to " + file + ".damaged";
            EXPECT_TRUE(contains(said, tail)) << said;
        }
        // The next OK, then the job again: nothing damaged is read any more.
        std::string sheetSaid;
        const std::string device = std::string(c.sheet) == "device" ? " --device " : " ";
        EXPECT_EQ(
            runProgram(bounded(UISHEET_PATH),
                       "--state " + state + " --printer mono-pclxl" + device + f + "/" + c.sheet + ".sheet",
                       sheetSaid),
            0)
            << sheetSaid;
        if (c.said.empty()) {
            EXPECT_TRUE(contains(sheetSaid, "its value \"" + std::string(pool) + "\" does not read"))
                << sheetSaid;
        }
        expectKept(file, c.kept, found);
        EXPECT_EQ(printed(f, state, said), c.printedAfterOk);
        EXPECT_FALSE(contains(said, " is damaged: ")) << said;
        const std::string after = readRegular(printer + "data.txt");
        for (const std::string& value : c.keptByOk) {
            EXPECT_EQ(valueLines(after, value), valueLines(foundData, value)) << value << " was written over";
        }
        if (c.kept == Kept::link) {
            EXPECT_EQ(readFile(state + "/elsewhere.bin").size(), 1172u)
                << "nothing was written through the link";
        }
    }
}

// The job tool's copy of a profile's driver data file is never waited on
// when a FIFO stands in its place: it is written again.
TEST(StateDamage, AFifoInPlaceOfAJobToolStateFileIsNeverWaitedOn)
{
    drvtest::TempDir folder{"statefifo"};
    const std::string f = folder.path();
    writeFile(f + "/job.txt",
              "printer postscript\ndocument \"T\"\npage ; rect 300 300 900 900 ; endpage\nenddocument\n");
    fs::create_directories(f + "/state");
    ASSERT_EQ(::mkfifo((f + "/state/postscript.drv").c_str(), 0644), 0);
    std::string said;
    EXPECT_EQ(runProgram(bounded(QVJOB_PATH),
                         "run --state " + f + "/state -o " + f + "/out.prn " + f + "/job.txt", said),
              0)
        << said;
    EXPECT_TRUE(contains(readRegular(f + "/out.prn"), "%!PS"));
    EXPECT_TRUE(fs::is_regular_file(f + "/state/postscript.drv"));
}

/// Runs `command` with the state folder `state` mounted read-only at
/// `f`/ro (a private mount), or on a small private disk at `f`/disk with
/// the state copied onto it and the disk then filled: the run's status,
/// 99 when no such mount can be made here.
int onUnwritableState(const std::string& f, const std::string& state, bool full, const std::string& arguments,
                      std::string& said)
{
    const std::string run =
        bounded(UISHEET_PATH) + " --state " + f + (full ? "/disk/state " : "/ro ") + arguments;
    const std::string mount =
        full ? "mount -t tmpfs -o size=64m tmpfs " + f + "/disk || exit 99; cp -a " + state + " " + f +
                   "/disk/state || exit 99; dd if=/dev/zero of=" + f + "/disk/fill bs=64k 2>/dev/null; "
             : "mount --bind " + state + " " + f + "/ro && mount -o remount,bind,ro " + f +
                   "/ro || exit 99; touch " + f + "/ro/probe 2>/dev/null && exit 99; ";
    return runProgram("unshare -m sh -c '" + mount + "exec " + run + "'", "", said);
}

// Each change a sheet saves in the printer's data (a quick set, a tray
// assignment, a new watermark) on a state folder that cannot take it ends
// the run with 124, naming the file and the system's reason; no DEVMODE
// file is written. The same scripts on a writable folder change the file.
// A sheet that changes nothing ends well on a read-only folder, even on a
// printer no sheet opened before (whose data cannot be written: the sheet
// only shows it, and the defaults it would store are not the user's).
TEST(StateSaves, ASaveTheStateFolderCannotTakeEnds124NamingTheFile)
{
    drvtest::TempDir folder{"statesaves"};
    const std::string f = folder.path();
    fs::create_directories(f + "/ro");
    fs::create_directories(f + "/disk");
    std::string said;
    if (runProgram("unshare -m sh -c 'mount --bind " + f + " " + f + "/ro'", "", said) != 0)
        GTEST_SKIP() << "no private mount here: " << said;
    writeFile(f + "/job.txt", "document \"T\"\npage ; rect 300 300 900 900 ; endpage\nenddocument\n");
    ASSERT_EQ(runProgram(QVJOB_PATH,
                         "run --state " + f + "/installed --printer mono-pclxl -o " + f + "/job.prn " + f +
                             "/job.txt",
                         said),
              0)
        << said;
    setUpPrinter(f, f + "/state");
    const struct {
        const char* state;
        const char* script;
        const char* options;
    } unchanged[] = {{"installed", "page 3000\nok\n", ""},
                     {"state", "page 3000\nok\n", ""},
                     {"state", "page 7000\nok\n", "--device "}};
    for (const auto& u : unchanged) {
        SCOPED_TRACE(std::string(u.state) + " " + u.options + u.script);
        writeFile(f + "/look.sheet", u.script);
        const int status = onUnwritableState(f, f + "/" + u.state, false,
                                             std::string("--printer mono-pclxl ") + u.options + "-o " + f +
                                                 "/look.dm " + f + "/look.sheet",
                                             said);
        if (status == 99)
            GTEST_SKIP() << "no private read-only mount here: " << said;
        EXPECT_EQ(status, 0) << said;
        EXPECT_TRUE(fs::exists(f + "/look.dm"));
        fs::remove(f + "/look.dm");
    }
    const struct {
        const char* name;
        const char* script;
        bool device;
    } saves[] = {
        {"a quick set", "page 3000\ntype 1011 \"Other\"\nclick 1012\nok\n", false},
        {"a tray assignment", "page 12000\nselect 12003 1\nchoose 12006 \"Letter\"\nok\n", true},
        {"a new watermark",
         "page 6000\ndialog 5000\nclick 5003\ntype 5006 \"Secret\"\nok\nend\nclick 6013\nok\n", false},
    };
    const std::string data = printerFolder + "data.txt";
    for (const auto& s : saves) {
        SCOPED_TRACE(s.name);
        writeFile(f + "/save.sheet", s.script);
        const std::string arguments = std::string("--printer mono-pclxl ") + (s.device ? "--device " : "") +
                                      "-o " + f + "/out.dm " + f + "/save.sheet";
        for (const bool full : {false, true}) {
            SCOPED_TRACE(full ? "full" : "read-only");
            const int status = onUnwritableState(f, f + "/state", full, arguments, said);
            if (status == 99)
                GTEST_SKIP() << "no private " << (full ? "disk" : "read-only mount") << " here: " << said;
            EXPECT_EQ(status, 124) << said;
            EXPECT_TRUE(
                contains(said, "uisheet: the sheet's changes could not be saved: cannot write " + f +
                                   (full ? "/disk/state" : "/ro") + data +
                                   (full ? ": No space left on device\n" : ": Read-only file system\n")))
                << said;
            EXPECT_FALSE(fs::exists(f + "/out.dm"));
        }
        const std::string before = readFile(f + "/state" + data);
        fs::copy(f + "/state", f + "/writable", fs::copy_options::recursive);
        ASSERT_EQ(runProgram(UISHEET_PATH, "--state " + f + "/writable " + arguments, said), 0) << said;
        EXPECT_NE(readFile(f + "/writable" + data), before) << "the script saves nothing";
        fs::remove_all(f + "/writable");
        fs::remove(f + "/out.dm");
    }
}

} // namespace
} // namespace uisheet
