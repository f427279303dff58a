// A DEVMODE file is outside input, and both tools read it through one
// check: hostile DEVMODEs, cut short, with sizes past their bytes, of old
// versions, with a damaged private area or garbage in every field, get the
// same verdict and the same words from the sheet tool and the job tool
// (on a spooler printer and on a bare profile), and none is read past its end.
#include "SheetToolSupport.h"

#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using uisheet::readFile;
using uisheet::runProgram;
using uisheet::writeFile;

// Offsets in the DEVMODE (after the file's 16-byte header).
constexpr std::size_t header = 16, specVersion = 64, driverVersion = 66, dmSize = 68, driverExtra = 70,
                      fieldsAt = 72, deviceName = 0, formName = 102, capacityAt = 268, lengthAt = 266,
                      dataAt = 270;

void put16(std::string& file, std::size_t at, std::uint16_t value)
{
    file[header + at] = static_cast<char>(value & 0xFF);
    file[header + at + 1] = static_cast<char>(value >> 8);
}

/// `file` cut to `length` bytes of DEVMODE, its header saying so.
std::string cut(std::string file, std::size_t length)
{
    file.resize(header + length);
    for (int i = 0; i < 4; ++i)
        file[8 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return file;
}

struct Case {
    std::string name;
    std::string file;
    int status; ///< the verdict both tools must give; -1: any, but the same
};

/// Hostile DEVMODE files made from `good`, this driver's own as the sheet
/// tool writes it, each with the verdict it must get.
std::vector<Case> hostileFiles(const std::string& good)
{
    constexpr int taken = toolrun::exitDone, refused = toolrun::exitRefusedInput;
    std::vector<Case> cases{{"as written", good, taken}};
    const auto with = [&](const std::string& name, int status, auto change) {
        std::string file = good;
        change(file);
        cases.push_back({name, file, status});
    };
    // Cut short, the header telling the cut size: past the fields' end, the
    // sizes it declares overrun it.
    for (const std::size_t length : {0, 40, 75, 76, 219, 220, 600, 1171})
        cases.push_back({"cut to " + std::to_string(length), cut(good, length), refused});
    cases.push_back({"the header promises more than the file", good.substr(0, good.size() - 1), refused});
    // The public part alone, as another driver or a public-only copy gives it.
    cases.push_back({"public part only", cut(good, 220), taken});
    put16(cases.back().file, driverExtra, 0);
    for (const std::uint16_t size : {0, 63, 75, 221, 0xFFFF})
        with("dmSize " + std::to_string(size), refused, [&](std::string& f) { put16(f, dmSize, size); });
    with("dmSize 76", taken, [](std::string& f) { put16(f, dmSize, 76); });
    for (const std::uint16_t extra : {953, 0xFFFF})
        with("dmDriverExtra " + std::to_string(extra), refused, [&](std::string& f) { put16(f, driverExtra, extra); });
    with("dmDriverExtra 951", taken, [](std::string& f) { put16(f, driverExtra, 951); });
    for (const std::uint16_t version : {0, 0x2FF, 0x300, 0x309})
        with("version " + std::to_string(version), refused, [&](std::string& f) { put16(f, specVersion, version); });
    for (const std::uint16_t version : {0x30A, 0x400, 0x500, 0xFFFF})
        with("version " + std::to_string(version), taken, [&](std::string& f) { put16(f, specVersion, version); });
    with("another driver version", taken, [](std::string& f) { put16(f, driverVersion, 23); });
    // The private area: a header that is not this driver's makes it another
    // driver's DEVMODE (its public fields taken); settings that do not restore
    // are refused, none stored is the public fields alone.
    for (const std::uint16_t capacity : {0, 901, 903, 0xFFFF})
        with("capacity " + std::to_string(capacity), taken, [&](std::string& f) { put16(f, capacityAt, capacity); });
    with("no settings stored", taken, [](std::string& f) { put16(f, lengthAt, 0); });
    with("a first data byte of 0", taken, [](std::string& f) { f[header + dataAt] = 0; });
    for (const std::uint16_t length : {1, 903, 0xFFFF})
        with("data length " + std::to_string(length), refused, [&](std::string& f) { put16(f, lengthAt, length); });
    with("garbled compressed settings", refused, [](std::string& f) {
        for (std::size_t i = 12; i < 40; ++i)
            f[header + dataAt + i] = static_cast<char>(f[header + dataAt + i] ^ 0x5A);
    });
    // Garbage where the public fields are: every field's bit, unterminated names.
    with("every field garbage", taken, [](std::string& f) {
        for (std::size_t i = fieldsAt; i < 220; ++i)
            f[header + i] = '\xFF';
    });
    with("unterminated names", taken, [](std::string& f) {
        for (std::size_t i = 0; i < 64; ++i)
            f[header + deviceName + i] = f[header + formName + i] = 'A';
    });
    std::mt19937 random(113);
    for (int n = 0; n < 8; ++n)
        with("random public fields " + std::to_string(n), -1, [&](std::string& f) {
            for (std::size_t i = fieldsAt; i < 220; ++i)
                f[header + i] = static_cast<char>(random());
        });
    for (int n = 0; n < 4; ++n)
        with("random private data " + std::to_string(n), -1, [&](std::string& f) {
            for (std::size_t i = dataAt; i < 1172; ++i)
                f[header + i] = static_cast<char>(random());
        });
    return cases;
}

/// What a tool said first, less its name.
std::string firstLine(const std::string& said)
{
    const std::string line = said.substr(0, said.find('\n'));
    const auto colon = line.find(": ");
    return colon == std::string::npos ? line : line.substr(colon + 2);
}

TEST(DevModeVerdict, BothToolsGiveEveryHostileDevModeTheSameVerdict)
{
    drvtest::TempDir folder{"verdict"};
    const std::string f = folder.path();
    writeFile(f + "/ok.sheet", "ok\n");
    writeFile(f + "/one.job", "printer mono-pclxl\ndocument \"d\"\npage\nrect 600 600 1200 1200\nendpage\nenddocument\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, "--state " + f + "/sheet -o " + f + "/good.dm " + f + "/ok.sheet", said), 0)
        << said;
    const std::vector<Case> cases = hostileFiles(readFile(f + "/good.dm"));
    for (std::size_t i = 0; i < cases.size(); ++i)
        writeFile(f + "/" + std::to_string(i) + ".dm", cases[i].file);

    // The sheet tool, the job tool on the spooler's printer and on the bare profile.
    struct Verdict {
        int status[3];
        std::string said[3];
    };
    std::vector<Verdict> verdicts(cases.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < cases.size();) {
                const std::string dm = f + "/" + std::to_string(i) + ".dm";
                const std::string out = f + "/out" + std::to_string(i);
                Verdict& v = verdicts[i];
                v.status[0] = runProgram(UISHEET_PATH, "--state " + f + "/sheet --devmode " + dm + " -o " + out +
                                                           ".dm " + f + "/ok.sheet",
                                         v.said[0]);
                v.status[1] = runProgram(QVJOB_PATH, "run --state " + f + "/sheet --printer mono-pclxl --devmode " +
                                                         dm + " -o " + out + ".prn " + f + "/one.job",
                                         v.said[1]);
                v.status[2] = runProgram(QVJOB_PATH, "run --state " + f + "/bare --devmode " + dm + " -o " + out +
                                                         "-bare.prn " + f + "/one.job",
                                         v.said[2]);
            }
        });
    for (std::thread& w : workers)
        w.join();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Verdict& v = verdicts[i];
        SCOPED_TRACE(c.name);
        if (c.status >= 0) {
            EXPECT_EQ(v.status[0], c.status) << v.said[0];
        }
        EXPECT_EQ(v.status[1], v.status[0]) << "uisheet: " << v.said[0] << "qvjob: " << v.said[1];
        EXPECT_EQ(v.status[2], v.status[0]) << "uisheet: " << v.said[0] << "qvjob: " << v.said[2];
        if (v.status[0] == toolrun::exitRefusedInput) {
            EXPECT_EQ(firstLine(v.said[0]).rfind("--devmode " + f + "/" + std::to_string(i) + ".dm: the DEVMODE", 0), 0u)
                << v.said[0];
            EXPECT_EQ(firstLine(v.said[1]), firstLine(v.said[0]));
            EXPECT_EQ(firstLine(v.said[2]), firstLine(v.said[0]));
            EXPECT_FALSE(std::filesystem::exists(f + "/out" + std::to_string(i) + ".dm"));
        }
    }
}

// A DEVMODE through a pipe is read once, where the run takes it, and
// checked there as a file is.
TEST(DevModeVerdict, ADevModeThroughAPipeIsReadOnce)
{
    drvtest::TempDir folder{"verdict-pipe"};
    const std::string f = folder.path();
    writeFile(f + "/ok.sheet", "ok\n");
    writeFile(f + "/one.job", "printer mono-pclxl\ndocument \"d\"\npage\nrect 600 600 1200 1200\nendpage\nenddocument\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, "--state " + f + "/state -o " + f + "/good.dm " + f + "/ok.sheet", said), 0)
        << said;
    writeFile(f + "/cut.dm", cut(readFile(f + "/good.dm"), 600));
    const std::string runs[] = {
        std::string(UISHEET_PATH) + " --state " + f + "/state --devmode /dev/stdin -o " + f + "/out.dm " + f +
            "/ok.sheet",
        std::string(QVJOB_PATH) + " run --state " + f + "/state --printer mono-pclxl --devmode /dev/stdin -o " + f +
            "/out.prn " + f + "/one.job",
        std::string(QVJOB_PATH) + " run --state " + f + "/bare --devmode /dev/stdin -o " + f + "/out.prn " + f +
            "/one.job",
    };
    for (const std::string& run : runs) {
        EXPECT_EQ(runProgram("cat " + f + "/good.dm | " + run, "", said), toolrun::exitDone) << run << "\n" << said;
        EXPECT_EQ(runProgram("cat " + f + "/cut.dm | " + run, "", said), toolrun::exitRefusedInput) << run;
        EXPECT_TRUE(said.ends_with(": --devmode /dev/stdin: the DEVMODE's sizes do not fit the file (dmSize 220 + "
                                   "dmDriverExtra 952 in 600 bytes)\n"))
            << said;
    }
}

} // namespace
