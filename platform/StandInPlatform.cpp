#include "StandInPlatform.h"

#include "GDynamicLibrary.h"
#include "GInputStreamHolder.h"
#include "GLocaleInfo.h"
#include "GOutputStreamHolder.h"
#include "GStringConversion.h"
#include "CodePageConverter.h"
#include "PrinterValueStore.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace qvplatform {
namespace {

RWWString widen(const std::string& narrow)
{
    RWWString wide;
    toWideString(RWCString(narrow), wide);
    return wide;
}

// Calls a maker outside the factory's mutex, so it may use the factory.
template <typename Maker, typename... Args>
auto callMaker(std::mutex& mutex, const Maker& maker, Args&&... args) -> decltype(maker(args...))
{
    Maker copy;
    {
        std::lock_guard guard(mutex);
        copy = maker;
    }
    return copy ? copy(std::forward<Args>(args)...) : nullptr;
}

} // namespace

std::string StandInPlatform::makeFolder(const std::string& prefix)
{
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec)
        return {};
    std::string templ = (dir / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(templ.data()))
        return {};
    return templ;
}

StandInPlatform::StandInPlatform(std::string rootFolder, Install install) : root_(std::move(rootFolder))
{
    std::error_code ec;
    tempHost_ = root_ + "/temp";
    driverHost_ = root_ + "/driver";
    std::filesystem::create_directory(tempHost_, ec);
    std::filesystem::create_directory(driverHost_, ec);

    ownGlobalLock_ = createLock();
    setGlobalLock(ownGlobalLock_);

    previousLibraryDirectory_ = GDynamicLibrary::defaultDirectory();
    GDynamicLibrary::setDefaultDirectory(driverHost_);
    if (install == Install::asInstance)
        setInstance(this);
}

StandInPlatform::~StandInPlatform()
{
    if (instance() == this)
        setInstance(nullptr);
    GDynamicLibrary::setDefaultDirectory(previousLibraryDirectory_);
    if (!root_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
}

// ---- Paths ------------------------------------------------------------------

RWWString StandInPlatform::systemPath(const std::string& hostPath)
{
    std::string system = hostPath;
    for (char& c : system) {
        if (c == '/')
            c = '\\';
    }
    return widen(system);
}

std::string StandInPlatform::tempHostDirectory() const
{
    std::lock_guard guard(mutex_);
    return tempHost_;
}

std::string StandInPlatform::driverHostDirectory() const
{
    std::lock_guard guard(mutex_);
    return driverHost_;
}

std::vector<std::string> StandInPlatform::tempHostFiles() const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(tempHostDirectory(), ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void StandInPlatform::setTempHostDirectory(const std::string& directory)
{
    std::lock_guard guard(mutex_);
    tempHost_ = directory;
}

void StandInPlatform::setDriverHostDirectory(const std::string& directory)
{
    {
        std::lock_guard guard(mutex_);
        driverHost_ = directory;
    }
    GDynamicLibrary::setDefaultDirectory(directory);
}

RWWString StandInPlatform::dataFilePath(GDriverInstance* instance)
{
    std::lock_guard guard(mutex_);
    auto found = dataFiles_.find(instance);
    if (found != dataFiles_.end())
        return found->second;
    RWWString path = systemPath(driverHost_);
    path.append(pathSeparator());
    path.append(RWWString(dataFileName));
    return path;
}

RWWString StandInPlatform::tempDirectory(GDriverInstance*)
{
    return systemPath(tempHostDirectory());
}

RWWString StandInPlatform::driverDirectory()
{
    return systemPath(driverHostDirectory());
}

int StandInPlatform::fileExists(const RWWString& path)
{
    // The name itself: a link (even one to nothing) is a name that exists.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(hostPath(path), ec)) ? 1 : 0;
}

int StandInPlatform::createFile(const RWWString& path)
{
    // Only a new file: an existing one, or a link, is never opened (it could
    // be truncated, or lead somewhere else).
    int fd = ::open(hostPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return 0;
    return ::close(fd) == 0 ? 1 : 0;
}

// ---- Random numbers -----------------------------------------------------------

void StandInPlatform::scriptRandom(std::vector<std::int32_t> values)
{
    std::lock_guard guard(mutex_);
    script_.assign(values.begin(), values.end());
}

void StandInPlatform::seedRandom()
{
    std::lock_guard guard(mutex_);
    state_ = seed_;
}

std::int32_t StandInPlatform::random()
{
    std::lock_guard guard(mutex_);
    if (!script_.empty()) {
        std::int32_t value = script_.front();
        script_.pop_front();
        return value;
    }
    state_ = state_ * 214013u + 2531011u;
    return static_cast<std::int32_t>((state_ >> 16) & 0x7FFF);
}

// ---- Locks --------------------------------------------------------------------

StandInLock* StandInPlatform::installedGlobalLock() const
{
    GLock* global = globalLock();
    std::lock_guard guard(mutex_);
    return global && global == ownGlobalLock_ ? static_cast<StandInLock*>(global) : nullptr;
}

void StandInPlatform::setNewLockFailure(StandInLock::Failure failure)
{
    std::lock_guard guard(mutex_);
    newLockFailure_ = failure;
}

std::uint32_t StandInPlatform::locksCreated() const
{
    std::lock_guard guard(mutex_);
    return locksCreated_;
}

GLock* StandInPlatform::createLock()
{
    std::lock_guard guard(mutex_);
    ++locksCreated_;
    return new StandInLock(newLockFailure_);
}

// ---- Time, machine configuration, converter -------------------------------------

void StandInPlatform::setLocalDateTime(const DateTimeRecord& first, const DateTimeRecord& second,
                                           std::int16_t offset)
{
    std::lock_guard guard(mutex_);
    hasDateTime_ = true;
    first_ = first;
    second_ = second;
    offset_ = offset;
}

int StandInPlatform::getLocalDateTime(DateTimeRecord& first, DateTimeRecord& second, std::int16_t& offset)
{
    std::lock_guard guard(mutex_);
    if (!hasDateTime_) {
        first = DateTimeRecord{};
        second = DateTimeRecord{};
        offset = 0;
        return 0;
    }
    first = first_;
    second = second_;
    offset = offset_;
    return 1;
}

RWWString StandInPlatform::machineString(const RWWString& keyPath, const RWWString& valueName,
                                             const RWWString& defaultValue)
{
    std::lock_guard guard(mutex_);
    auto key = machine_.find(fold(keyPath));
    if (key == machine_.end())
        return defaultValue;
    auto value = key->second.find(fold(valueName));
    if (value == key->second.end() || value->second.isDword || value->second.text.isNull())
        return defaultValue;
    return value->second.text;
}

std::uint32_t StandInPlatform::machineDword(const RWWString& keyPath, const RWWString& valueName,
                                                std::uint32_t defaultValue)
{
    std::lock_guard guard(mutex_);
    auto key = machine_.find(fold(keyPath));
    if (key == machine_.end())
        return defaultValue;
    auto value = key->second.find(fold(valueName));
    if (value == key->second.end() || !value->second.isDword)
        return defaultValue;
    return value->second.dword;
}

int StandInPlatform::machineKeyExists(const RWWString& keyPath)
{
    std::lock_guard guard(mutex_);
    return machine_.count(fold(keyPath)) ? 1 : 0;
}

void StandInPlatform::setMakesConverter(bool makes)
{
    std::lock_guard guard(mutex_);
    makesConverter_ = makes;
}

std::uint32_t StandInPlatform::converterRequests() const
{
    std::lock_guard guard(mutex_);
    return converterRequests_;
}

GUnicodeConverter* StandInPlatform::createUnicodeConverter()
{
    std::lock_guard guard(mutex_);
    ++converterRequests_;
    return makesConverter_ ? new CodePageConverter : nullptr;
}

void StandInPlatform::setLocaleInfoMaker(std::function<GLocaleInfo*()> maker)
{
    std::lock_guard guard(mutex_);
    localeInfoMaker_ = std::move(maker);
}

GLocaleInfo* StandInPlatform::createLocaleInfo()
{
    std::function<GLocaleInfo*()> maker;
    {
        std::lock_guard guard(mutex_);
        maker = localeInfoMaker_;
    }
    return maker ? maker() : new GLocaleInfo;
}

// ---- Streams ----------------------------------------------------------------------

GInputStreamHolder* StandInPlatform::openInputStream(const void* block, std::size_t size, int format)
{
    return new GInputStreamHolder(block, size, format);
}

GInputStreamHolder* StandInPlatform::openInputFile(const RWWString& path, int format)
{
    return new GInputStreamHolder(widen(hostPath(path)), format);
}

GOutputStreamHolder* StandInPlatform::openOutputStream(void* block, std::size_t size, int format)
{
    return new GOutputStreamHolder(block, size, format);
}

GOutputStreamHolder* StandInPlatform::openOutputFile(const RWWString& path, int format)
{
    return new GOutputStreamHolder(widen(hostPath(path)), format);
}

// ---- Printer values ------------------------------------------------------------------

std::u16string StandInPlatform::fold(const RWWString& name)
{
    std::u16string folded = name.str();
    for (char16_t& c : folded) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return folded;
}

std::uint32_t StandInPlatform::binarySizeBound(std::uint32_t size) noexcept
{
    return (size / chunkSize + 1) * chunkSize;
}

void StandInPlatform::setPrinterWritesFail(bool fail)
{
    std::lock_guard guard(mutex_);
    writesFail_ = fail;
}

int StandInPlatform::storeValue(GDriverInstance* instance, const RWWString& name, PrinterValue value)
{
    std::lock_guard guard(mutex_);
    if (writesFail_)
        return 0;
    printerValues_[instance][fold(name)] = std::move(value);
    return 1;
}

const StandInPlatform::PrinterValue* StandInPlatform::findValue(GDriverInstance* instance,
                                                                        const RWWString& name) const
{
    auto printer = printerValues_.find(instance);
    if (printer == printerValues_.end())
        return nullptr;
    auto value = printer->second.find(fold(name));
    return value == printer->second.end() ? nullptr : &value->second;
}

std::optional<StandInPlatform::PrinterValue>
StandInPlatform::printerValue(GDriverInstance* instance, const RWWString& name) const
{
    std::lock_guard guard(mutex_);
    const PrinterValue* value = findValue(instance, name);
    return value ? std::optional<PrinterValue>(*value) : std::nullopt;
}

std::size_t StandInPlatform::printerValueCount(GDriverInstance* instance) const
{
    std::lock_guard guard(mutex_);
    auto printer = printerValues_.find(instance);
    return printer == printerValues_.end() ? 0 : printer->second.size();
}

GValueStore* StandInPlatform::createValueStore(GDriverInstance* instance)
{
    return new PrinterValueStore(*this, instance);
}

int StandInPlatform::setPrinterDword(GDriverInstance* instance, const RWWString& name,
                                         std::uint32_t value)
{
    PrinterValue v;
    v.kind = PrinterValue::Kind::dword;
    v.dword = value;
    return storeValue(instance, name, std::move(v));
}

int StandInPlatform::setPrinterString(GDriverInstance* instance, const RWWString& name,
                                          const RWWString& value)
{
    PrinterValue v;
    v.kind = PrinterValue::Kind::string;
    v.text = value;
    return storeValue(instance, name, std::move(v));
}

int StandInPlatform::deletePrinterValue(GDriverInstance* instance, const RWWString& name)
{
    std::lock_guard guard(mutex_);
    if (writesFail_)
        return 0;
    if (auto printer = printerValues_.find(instance); printer != printerValues_.end())
        printer->second.erase(fold(name));
    return 1;
}

int StandInPlatform::setPrinterBinary(GDriverInstance* instance, const RWWString& name, const void* data,
                                          std::uint32_t size)
{
    if (!data && size != 0)
        return 0;
    PrinterValue v;
    v.kind = PrinterValue::Kind::binary;
    if (size != 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        v.bytes.assign(bytes, bytes + size);
    }
    return storeValue(instance, name, std::move(v));
}

std::uint32_t StandInPlatform::printerDword(GDriverInstance* instance, const RWWString& name,
                                                std::uint32_t defaultValue)
{
    std::lock_guard guard(mutex_);
    const PrinterValue* v = findValue(instance, name);
    return v && v->kind == PrinterValue::Kind::dword ? v->dword : defaultValue;
}

RWWString StandInPlatform::printerString(GDriverInstance* instance, const RWWString& name,
                                             const RWWString& defaultValue)
{
    std::lock_guard guard(mutex_);
    const PrinterValue* v = findValue(instance, name);
    return v && v->kind == PrinterValue::Kind::string && !v->text.isNull() ? v->text : defaultValue;
}

int StandInPlatform::printerBinary(GDriverInstance* instance, const RWWString& name, void* buffer,
                                       std::uint32_t size, std::uint32_t& sizeOut)
{
    std::lock_guard guard(mutex_);
    const PrinterValue* v = findValue(instance, name);
    if (!v || v->kind != PrinterValue::Kind::binary)
        return 0;
    const auto stored = static_cast<std::uint32_t>(v->bytes.size());
    if (!buffer || size == 0) {
        sizeOut = binarySizeBound(stored);
        return 1;
    }
    if (size < stored) {
        sizeOut = binarySizeBound(stored);
        return 0;
    }
    if (stored != 0)
        std::memcpy(buffer, v->bytes.data(), stored);
    sizeOut = stored;
    return 1;
}

// ---- Memory ---------------------------------------------------------------------------

void* StandInPlatform::allocate(std::size_t size)
{
    void* block = GOSFactory::allocate(size);
    if (block) {
        std::lock_guard guard(mutex_);
        ++allocations_;
    }
    return block;
}

void StandInPlatform::deallocate(void* block)
{
    if (block) {
        std::lock_guard guard(mutex_);
        ++deallocations_;
    }
    GOSFactory::deallocate(block);
}

std::uint64_t StandInPlatform::allocations() const
{
    std::lock_guard guard(mutex_);
    return allocations_;
}

std::uint64_t StandInPlatform::deallocations() const
{
    std::lock_guard guard(mutex_);
    return deallocations_;
}

// ---- Objects the platform makes --------------------------------------------------------

void StandInPlatform::setInterfaceSessionMaker(
    std::function<GInterfaceSession*(const GPrinterKey&)> maker)
{
    std::lock_guard guard(mutex_);
    interfaceSessionMaker_ = std::move(maker);
}

void StandInPlatform::setRenderSessionMaker(std::function<GRenderSession*(const GPrinterKey&)> maker)
{
    std::lock_guard guard(mutex_);
    renderSessionMaker_ = std::move(maker);
}

void StandInPlatform::setSessionCompanionMaker(std::function<GSessionCompanion*(GRenderSession*)> maker)
{
    std::lock_guard guard(mutex_);
    companionMaker_ = std::move(maker);
}

void StandInPlatform::setOutputChannelMaker(
    std::function<GOutputChannel*(GRenderSession*, const RWWString&, std::uint32_t)> maker)
{
    std::lock_guard guard(mutex_);
    channelMaker_ = std::move(maker);
}

void StandInPlatform::setGlyphCacheMaker(std::function<GGlyphRasterizer*()> maker)
{
    std::lock_guard guard(mutex_);
    glyphCacheMaker_ = std::move(maker);
}

void StandInPlatform::setFontGlyphSourceMaker(std::function<GFontGlyphSource*()> maker)
{
    std::lock_guard guard(mutex_);
    glyphSourceMaker_ = std::move(maker);
}

GInterfaceSession* StandInPlatform::createInterfaceSession(const GPrinterKey& key)
{
    return callMaker(mutex_, interfaceSessionMaker_, key);
}

GRenderSession* StandInPlatform::createRenderSession(const GPrinterKey& key)
{
    return callMaker(mutex_, renderSessionMaker_, key);
}

GSessionCompanion* StandInPlatform::createSessionCompanion(GRenderSession* session)
{
    return callMaker(mutex_, companionMaker_, session);
}

GOutputChannel* StandInPlatform::createOutputChannel(GRenderSession* session, const RWWString& outputName,
                                                         std::uint32_t flags)
{
    return callMaker(mutex_, channelMaker_, session, outputName, flags);
}

GGlyphRasterizer* StandInPlatform::createGlyphCache()
{
    return callMaker(mutex_, glyphCacheMaker_);
}

GFontGlyphSource* StandInPlatform::createFontGlyphSource()
{
    return callMaker(mutex_, glyphSourceMaker_);
}

} // namespace qvplatform
