#include "GAddFontsStore.h"

#include "GFontImageFile.h"
#include "GMassStorage.h"
#include "GOSFactory.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr std::int32_t firstDimm = 6;
constexpr std::int32_t lastDimm = 9;
/// Image files must be shorter than this.
constexpr std::uintmax_t imageSizeLimit = 64535;

bool readImage(GOSFactory& factory, const RWWString& path, std::vector<char>& bytes)
{
    std::error_code error;
    const std::string host = factory.hostPath(path);
    const std::uintmax_t size = std::filesystem::file_size(host, error);
    if (error || size >= imageSizeLimit || size < 3)
        return false;
    std::ifstream in(host, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return bytes.size() == size && bytes[size - 3] == 'Q' && bytes[size - 2] == 'V' && bytes[size - 1] == 'D';
}

} // namespace

std::int32_t GAddFontsStore::installImageFile(GDriverInstance* printer, const RWWString& path, const RWWString&)
{
    GOSFactory* factory = GOSFactory::instance();
    const std::int32_t location = nextLocation;
    std::vector<char> bytes;
    if (!printer || !factory || location < firstDimm || location > lastDimm || !readImage(*factory, path, bytes)) {
        unreadable.push_back(path);
        return 0;
    }
    // A fresh name, created here: an existing image or driver file of the
    // same name is never written over.
    const RWWString copy = factory->uniqueTempName(factory->driverDirectory(),
                                                   RWWString(gfontimage::nameTemplate(location)),
                                                   GOSFactory::TempName::create);
    if (copy.isNull() || copy.length() == 0) {
        unreadable.push_back(path);
        return 0;
    }
    const std::string host = factory->hostPath(copy);
    bool written = false;
    if (std::FILE* file = std::fopen(host.c_str(), "r+b")) {
        written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        written = std::fclose(file) == 0 && written;
    }
    if (!written || setMassStorageFontPath(printer, location, copy) != 1) {
        std::error_code ignored;
        std::filesystem::remove(host, ignored);
        unreadable.push_back(path);
        return 0;
    }
    created_.push_back(copy);
    enableMassStorageDevice(printer, location, 1);
    nextLocation = findFreeMassStorageDevice(printer, firstDimm, lastDimm);
    return 1;
}
