// Reads fuzz input as a mass-storage directory file the way the printer's
// added-fonts refresh does: the device opens the file its printer value
// names, loads the head, builds the font list and visits every entry.

#include "GMassStorage.h"
#include "TestDriverInstance.h"
#include "TestPlatformFactory.h"

#include <cstring>
#include <fstream>
#include <memory>

namespace {

std::int32_t visit(const char* faceName, const char* selectionString, const std::uint8_t* entry,
                   std::uint32_t userValue)
{
    return static_cast<std::int32_t>(std::strlen(faceName) + std::strlen(selectionString) +
                                     entry[gmassstorage::entryRecordSize - 1] + userValue);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    drvtest::TestPlatformFactory platform;
    drvtest::TestDriverInstance printer;
    std::ofstream(platform.driverHostDirectory() + "/dimm1.dir", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A bare name: the directory is looked for in the driver directory.
    if (setMassStorageFontPath(&printer, 6, RWWString(u"dimm1.dir")) != 1)
        return 0;
    GMassStorageFontDevice device(6, &printer);
    std::uint32_t key = 0;
    if (!device.open(key))
        return 0;
    const std::unique_ptr<GDeviceFontList> list(device.buildFontList());
    const std::uint32_t stamp = device.version();
    return device.forEachFont(&visit, stamp) == 0x7FFFFFFF && list ? 1 : 0;
}
