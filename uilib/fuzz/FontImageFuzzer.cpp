// Font-image bytes loaded by the installer's image class through the
// core's reader, written back and read again: whatever the input, the
// rewritten file holds the fonts the image loaded, in the same order, each
// with its selection string and record (past the string lengths and
// offsets, which the writer lays out anew), and the vendor and title.
// The platform and the printer are made once (making and removing a
// platform folder was most of an input's time); each input sets the
// printer's two values again and writes the image file anew, and nothing
// else is written to the driver folder. That folder is in memory where the
// machine has a memory file system: on a disk every rewrite of the image
// flushes and discards blocks.
#include "GFontImageFile.h"

#include "GMassStorage.h"
#include "TestDriverInstance.h"
#include "TestPlatformFactory.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct Environment {
    Environment()
    {
        // Deleted here, not by the core at exit: by then the statics its
        // destructor uses are gone.
        platform = std::make_unique<drvtest::TestPlatformFactory>();
        std::error_code ec;
        if (std::filesystem::is_directory("/dev/shm", ec)) {
            const std::string inMemory = (std::filesystem::path("/dev/shm") /
                                          std::filesystem::path(platform->rootHostDirectory()).filename())
                                             .string();
            if (std::filesystem::create_directory(inMemory, ec)) {
                memoryFolder = inMemory;
                platform->setDriverHostDirectory(memoryFolder);
            }
        }
        driverFolder = platform->driverHostDirectory();
        printer = std::make_unique<drvtest::TestDriverInstance>();
    }
    ~Environment()
    {
        printer.reset();
        platform.reset();
        if (!memoryFolder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(memoryFolder, ec);
        }
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    std::unique_ptr<drvtest::TestPlatformFactory> platform;
    std::unique_ptr<drvtest::TestDriverInstance> printer;
    std::string memoryFolder;
    std::string driverFolder;
};

struct Seen {
    explicit Seen(const GFontImageFile::Font& font)
        : face(font.faceName.str()), selection(font.selectionString.str()), size(font.record.size()),
          rest(font.record.begin() + std::min<std::size_t>(font.record.size(), layoutBytes), font.record.end())
    {
    }
    std::u16string face, selection;
    std::size_t size;
    std::vector<std::uint8_t> rest;
    bool operator==(const Seen&) const = default;
    // Lengths and offsets of the two strings.
    static constexpr std::size_t layoutBytes = 16;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    static Environment environment;
    drvtest::TestDriverInstance& printer = *environment.printer;
    std::ofstream(environment.driverFolder + "/qvdim001.qvd", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (enableMassStorageDevice(&printer, 6, 1) != 1 ||
        setMassStorageFontPath(&printer, 6, RWWString(u"qvdim001.qvd")) != 1)
        return 0;
    std::vector<Seen> loaded;
    std::u16string vendor, title;
    {
        GFontImageFile image(6, &printer);
        for (const auto& font : image.fonts())
            loaded.emplace_back(font);
        vendor = image.vendor().str();
        title = image.title().str();
        image.setVendor(image.vendor());
        image.saveIfDirty();
        if (image.writeFailed())
            return 0; // strings too long for their length fields
    }
    GFontImageFile again(6, &printer);
    std::vector<Seen> reread;
    for (const auto& font : again.fonts())
        reread.emplace_back(font);
    if (reread != loaded || again.vendor().str() != vendor || again.title().str() != title)
        std::abort();
    return 0;
}
