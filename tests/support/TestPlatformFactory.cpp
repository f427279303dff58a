/*
 * Plays the operating system for the driver under test: files live in a scratch folder, while
 * machine configuration, printer values, time and random numbers come from memory that a test
 * fills beforehand. Sessions, channels and glyph objects come from makers the test installs.
 * mutex_ guards the state that setters and platform calls share; it is not recursive, so a method
 * holding it must not call another that takes it. The constructor also replaces the global lock
 * and the default library directory, and the destructor puts the directory back.
 */
#include "TestPlatformFactory.h"

#include "GDynamicLibrary.h"
#include "GInputStreamHolder.h"
#include "GLocaleInfo.h"
#include "GOutputStreamHolder.h"
#include "GStringConversion.h"
#include "GoldenBytes.h"
#include "TestCodePageConverter.h"
#include "TestPrinterValueStore.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace drvtest {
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
    // Copying under the lock also keeps the callable alive should another thread install a
    // different maker while this one runs.
    Maker copy;
    {
        std::lock_guard guard(mutex);
        copy = maker;
    }
    // With no maker installed the answer is null.
    return copy ? copy(std::forward<Args>(args)...) : nullptr;
}

} // namespace

TestPlatformFactory::TestPlatformFactory(Install install)
{
    // Unmanaged, because the factory may outlive the test that is running when it is made; the
    // destructor removes the folder.
    root_ = makeUnmanagedTempDir("platform");
    std::error_code ec;
    tempHost_ = root_ + "/temp";
    driverHost_ = root_ + "/driver";
    std::filesystem::create_directory(tempHost_, ec);
    std::filesystem::create_directory(driverHost_, ec);

    // Goes through createLock, so locksCreated() already includes this lock. The pointer is kept
    // for testGlobalLock to recognise it by.
    ownGlobalLock_ = createLock();
    setGlobalLock(ownGlobalLock_);

    // Must be read before the next line replaces it; the destructor restores this value.
    previousLibraryDirectory_ = GDynamicLibrary::defaultDirectory();
    GDynamicLibrary::setDefaultDirectory(driverHost_);
    if (install == Install::asInstance)
        setInstance(this);
}

TestPlatformFactory::~TestPlatformFactory()
{
    // Another factory may have been installed since, and that one must stay in place.
    if (instance() == this)
        setInstance(nullptr);
    GDynamicLibrary::setDefaultDirectory(previousLibraryDirectory_);
    // An empty root means the folder could not be made. Removing it here leaves its entry in the
    // live-folder table, which noteLive reclaims when the table is full and the folder no longer
    // exists.
    if (!root_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
}

// ---- Paths ------------------------------------------------------------------

RWWString TestPlatformFactory::systemPath(const std::string& hostPath)
{
    // Works on a copy: "/tmp/x/temp" comes out as "\tmp\x\temp".
    std::string system = hostPath;
    for (char& c : system) {
        if (c == '/')
            c = '\\';
    }
    return widen(system);
}

std::string TestPlatformFactory::tempHostDirectory() const
{
    std::lock_guard guard(mutex_);
    return tempHost_;
}

std::string TestPlatformFactory::driverHostDirectory() const
{
    std::lock_guard guard(mutex_);
    return driverHost_;
}

std::vector<std::string> TestPlatformFactory::tempHostFiles() const
{
    std::vector<std::string> names;
    std::error_code ec;
    // tempHostDirectory() takes the mutex itself, so it must not be held here. A folder that
    // cannot be opened yields an empty list; subfolders are listed along with files.
    for (const auto& entry : std::filesystem::directory_iterator(tempHostDirectory(), ec))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

void TestPlatformFactory::setTempHostDirectory(const std::string& directory)
{
    std::lock_guard guard(mutex_);
    // The folder is not created here, and the destructor removes only root_, so a directory
    // elsewhere remains the caller's to clean up.
    tempHost_ = directory;
}

void TestPlatformFactory::setDriverHostDirectory(const std::string& directory)
{
    {
        // The block ends the lock before the library directory is changed, so GDynamicLibrary is
        // not called with the mutex held.
        std::lock_guard guard(mutex_);
        driverHost_ = directory;
    }
    GDynamicLibrary::setDefaultDirectory(directory);
}

void TestPlatformFactory::setDataFilePath(GDriverInstance* instance, const RWWString& path)
{
    std::lock_guard guard(mutex_);
    // The instance serves purely as a map key and is not dereferenced.
    dataFiles_[instance] = path;
}

RWWString TestPlatformFactory::dataFilePath(GDriverInstance* instance)
{
    std::lock_guard guard(mutex_);
    auto found = dataFiles_.find(instance);
    if (found != dataFiles_.end())
        return found->second;
    // Reads driverHost_ directly because the mutex is already held; driverHostDirectory() would
    // lock it a second time.
    RWWString path = systemPath(driverHost_);
    path.append(pathSeparator());
    path.append(RWWString(dataFileName));
    return path;
}

RWWString TestPlatformFactory::tempDirectory(GDriverInstance*)
{
    return systemPath(tempHostDirectory());
}

RWWString TestPlatformFactory::driverDirectory()
{
    return systemPath(driverHostDirectory());
}

int TestPlatformFactory::fileExists(const RWWString& path)
{
    // The name itself: a link (even one to nothing) is a name that exists.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(hostPath(path), ec)) ? 1 : 0;
}

int TestPlatformFactory::createFile(const RWWString& path)
{
    // Only a new file: an existing one, or a link, is never opened (it could
    // be truncated, or lead somewhere else).
    int fd = ::open(hostPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // A name already taken ends here. O_CREAT with O_EXCL checks and creates in one step, so when
    // two threads ask for the same new name, at most one gets 1.
    if (fd < 0)
        return 0;
    return ::close(fd) == 0 ? 1 : 0;
}

// ---- Random numbers -----------------------------------------------------------

void TestPlatformFactory::setRandomSeed(std::uint32_t seed)
{
    std::lock_guard guard(mutex_);
    // Takes effect at the next seedRandom(); the sequence now running goes on undisturbed.
    seed_ = seed;
}

void TestPlatformFactory::scriptRandom(std::vector<std::int32_t> values)
{
    std::lock_guard guard(mutex_);
    // Replaces whatever is left of an earlier script; an empty list returns to the generator at
    // once.
    script_.assign(values.begin(), values.end());
}

void TestPlatformFactory::seedRandom()
{
    std::lock_guard guard(mutex_);
    // Leaves the script alone, so scripted values still come first after seeding.
    state_ = seed_;
}

std::int32_t TestPlatformFactory::random()
{
    std::lock_guard guard(mutex_);
    // Scripted values go out as given, even outside the generator's range, and do not advance
    // state_. Once they run out, the generated sequence resumes where it stood.
    if (!script_.empty()) {
        std::int32_t value = script_.front();
        script_.pop_front();
        return value;
    }
    // A linear congruential step whose bits 16 to 30 are the answer, from 0 to 32767. From state 1
    // it gives 214013 + 2531011 = 2745024, and 2745024 >> 16 is 41.
    state_ = state_ * 214013u + 2531011u;
    return static_cast<std::int32_t>((state_ >> 16) & 0x7FFF);
}

// ---- Locks --------------------------------------------------------------------

TestLock* TestPlatformFactory::testGlobalLock() const
{
    GLock* global = globalLock();
    std::lock_guard guard(mutex_);
    // The cast holds because the constructor's createLock made this very object as a TestLock. A
    // global lock set by anyone else gives null instead of a wrong cast.
    return global && global == ownGlobalLock_ ? static_cast<TestLock*>(global) : nullptr;
}

void TestPlatformFactory::setNewLockFailure(TestLock::Failure failure)
{
    std::lock_guard guard(mutex_);
    // Applies to locks made from now on; existing ones, the global lock included, keep the setting
    // they were made with.
    newLockFailure_ = failure;
}

std::uint32_t TestPlatformFactory::locksCreated() const
{
    std::lock_guard guard(mutex_);
    return locksCreated_;
}

GLock* TestPlatformFactory::createLock()
{
    std::lock_guard guard(mutex_);
    ++locksCreated_;
    return new TestLock(newLockFailure_);
}

// ---- Time, machine configuration, converter -------------------------------------

void TestPlatformFactory::setLocalDateTime(const DateTimeRecord& first, const DateTimeRecord& second,
                                           std::int16_t offset)
{
    std::lock_guard guard(mutex_);
    hasDateTime_ = true;
    first_ = first;
    second_ = second;
    offset_ = offset;
}

int TestPlatformFactory::getLocalDateTime(DateTimeRecord& first, DateTimeRecord& second, std::int16_t& offset)
{
    std::lock_guard guard(mutex_);
    // Until a test sets a time, the call fails and clears all three outputs, so the caller's old
    // values cannot pass for a reading.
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

void TestPlatformFactory::setMachineString(const RWWString& keyPath, const RWWString& valueName,
                                           const RWWString& value)
{
    std::lock_guard guard(mutex_);
    // Indexing creates the key and the value where absent, so setting a value also makes
    // machineKeyExists answer 1. Folding makes names that differ just in ASCII case share one
    // entry.
    MachineValue& v = machine_[fold(keyPath)][fold(valueName)];
    v.isDword = false;
    v.text = value;
}

void TestPlatformFactory::setMachineDword(const RWWString& keyPath, const RWWString& valueName,
                                          std::uint32_t value)
{
    std::lock_guard guard(mutex_);
    MachineValue& v = machine_[fold(keyPath)][fold(valueName)];
    // Changes the kind of an existing value: a text set before stays in the entry, but
    // machineString ignores it from now on.
    v.isDword = true;
    v.dword = value;
}

void TestPlatformFactory::addMachineKey(const RWWString& keyPath)
{
    std::lock_guard guard(mutex_);
    // The indexing is the whole effect: it adds an empty key, or leaves an existing one and its
    // values as they are.
    machine_[fold(keyPath)];
}

RWWString TestPlatformFactory::machineString(const RWWString& keyPath, const RWWString& valueName,
                                             const RWWString& defaultValue)
{
    std::lock_guard guard(mutex_);
    auto key = machine_.find(fold(keyPath));
    if (key == machine_.end())
        return defaultValue;
    auto value = key->second.find(fold(valueName));
    // A number or a null string counts as absent: kinds are not converted, and the caller gets its
    // default.
    if (value == key->second.end() || value->second.isDword || value->second.text.isNull())
        return defaultValue;
    return value->second.text;
}

std::uint32_t TestPlatformFactory::machineDword(const RWWString& keyPath, const RWWString& valueName,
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

int TestPlatformFactory::machineKeyExists(const RWWString& keyPath)
{
    std::lock_guard guard(mutex_);
    // Matches the whole path: setting a value under "A\B" does not make "A" exist.
    return machine_.count(fold(keyPath)) ? 1 : 0;
}

void TestPlatformFactory::setMakesConverter(bool makes)
{
    std::lock_guard guard(mutex_);
    makesConverter_ = makes;
}

std::uint32_t TestPlatformFactory::converterRequests() const
{
    std::lock_guard guard(mutex_);
    return converterRequests_;
}

GUnicodeConverter* TestPlatformFactory::createUnicodeConverter()
{
    std::lock_guard guard(mutex_);
    // Counted before the choice below, so a refused request shows up in converterRequests() as
    // well.
    ++converterRequests_;
    return makesConverter_ ? new TestCodePageConverter : nullptr;
}

void TestPlatformFactory::setLocaleInfoMaker(std::function<GLocaleInfo*()> maker)
{
    std::lock_guard guard(mutex_);
    localeInfoMaker_ = std::move(maker);
}

GLocaleInfo* TestPlatformFactory::createLocaleInfo()
{
    // Unlike callMaker, a missing maker means a plain GLocaleInfo here rather than null. A maker's
    // own null is passed on. It runs after the lock is released, so it may call the factory.
    std::function<GLocaleInfo*()> maker;
    {
        std::lock_guard guard(mutex_);
        maker = localeInfoMaker_;
    }
    return maker ? maker() : new GLocaleInfo;
}

// ---- Streams ----------------------------------------------------------------------

GInputStreamHolder* TestPlatformFactory::openInputStream(const void* block, std::size_t size, int format)
{
    return new GInputStreamHolder(block, size, format);
}

GInputStreamHolder* TestPlatformFactory::openInputFile(const RWWString& path, int format)
{
    // The holder takes a wide name, so the translated host path is widened again before it is
    // handed over.
    return new GInputStreamHolder(widen(hostPath(path)), format);
}

GOutputStreamHolder* TestPlatformFactory::openOutputStream(void* block, std::size_t size, int format)
{
    return new GOutputStreamHolder(block, size, format);
}

GOutputStreamHolder* TestPlatformFactory::openOutputFile(const RWWString& path, int format)
{
    return new GOutputStreamHolder(widen(hostPath(path)), format);
}

// ---- Printer values ------------------------------------------------------------------

std::u16string TestPlatformFactory::fold(const RWWString& name)
{
    std::u16string folded = name.str();
    for (char16_t& c : folded) {
        // Folds ASCII letters alone: "Color" becomes "COLOR", while an accented letter keeps its
        // case and so still tells two names apart.
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return folded;
}

std::uint32_t TestPlatformFactory::binarySizeBound(std::uint32_t size) noexcept
{
    // The result is a multiple of chunkSize and larger than `size`, even for an exact fit: size 0
    // gives one chunk, and size chunkSize gives two.
    return (size / chunkSize + 1) * chunkSize;
}

void TestPlatformFactory::setPrinterWritesFail(bool fail)
{
    std::lock_guard guard(mutex_);
    writesFail_ = fail;
}

int TestPlatformFactory::storeValue(GDriverInstance* instance, const RWWString& name, PrinterValue value)
{
    std::lock_guard guard(mutex_);
    // A refused write leaves the stored value as it was.
    if (writesFail_)
        return 0;
    // Replaces the whole entry, so a value can change its kind and nothing of the old one remains.
    printerValues_[instance][fold(name)] = std::move(value);
    return 1;
}

const TestPlatformFactory::PrinterValue* TestPlatformFactory::findValue(GDriverInstance* instance,
                                                                        const RWWString& name) const
{
    // The caller must hold mutex_ and be done with the returned pointer before releasing it, since
    // a later write or delete can change or free the value. Lookups use find, so asking for an
    // unknown printer adds no entry for it.
    auto printer = printerValues_.find(instance);
    if (printer == printerValues_.end())
        return nullptr;
    auto value = printer->second.find(fold(name));
    return value == printer->second.end() ? nullptr : &value->second;
}

std::optional<TestPlatformFactory::PrinterValue>
TestPlatformFactory::printerValue(GDriverInstance* instance, const RWWString& name) const
{
    std::lock_guard guard(mutex_);
    const PrinterValue* value = findValue(instance, name);
    // Copied while the lock is held, so the result stays valid whatever happens to the stored
    // value later.
    return value ? std::optional<PrinterValue>(*value) : std::nullopt;
}

std::size_t TestPlatformFactory::printerValueCount(GDriverInstance* instance) const
{
    std::lock_guard guard(mutex_);
    auto printer = printerValues_.find(instance);
    return printer == printerValues_.end() ? 0 : printer->second.size();
}

GValueStore* TestPlatformFactory::createValueStore(GDriverInstance* instance)
{
    return new TestPrinterValueStore(*this, instance);
}

int TestPlatformFactory::setPrinterDword(GDriverInstance* instance, const RWWString& name,
                                         std::uint32_t value)
{
    PrinterValue v;
    v.kind = PrinterValue::Kind::dword;
    v.dword = value;
    // storeValue does the locking, so the value is built without the mutex.
    return storeValue(instance, name, std::move(v));
}

int TestPlatformFactory::setPrinterString(GDriverInstance* instance, const RWWString& name,
                                          const RWWString& value)
{
    PrinterValue v;
    v.kind = PrinterValue::Kind::string;
    // A null text is stored and counted too, although printerString then answers with the default.
    v.text = value;
    return storeValue(instance, name, std::move(v));
}

int TestPlatformFactory::deletePrinterValue(GDriverInstance* instance, const RWWString& name)
{
    std::lock_guard guard(mutex_);
    // Deleting counts as a write, so setPrinterWritesFail blocks it as well.
    if (writesFail_)
        return 0;
    // An unknown printer or name still succeeds: the value is absent afterwards either way.
    if (auto printer = printerValues_.find(instance); printer != printerValues_.end())
        printer->second.erase(fold(name));
    return 1;
}

int TestPlatformFactory::setPrinterBinary(GDriverInstance* instance, const RWWString& name, const void* data,
                                          std::uint32_t size)
{
    // A null pointer is accepted only with size 0, which stores an empty binary value; that
    // differs from having no value, since printerBinary finds it.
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

std::uint32_t TestPlatformFactory::printerDword(GDriverInstance* instance, const RWWString& name,
                                                std::uint32_t defaultValue)
{
    std::lock_guard guard(mutex_);
    const PrinterValue* v = findValue(instance, name);
    // A value of another kind is treated as missing, not converted.
    return v && v->kind == PrinterValue::Kind::dword ? v->dword : defaultValue;
}

RWWString TestPlatformFactory::printerString(GDriverInstance* instance, const RWWString& name,
                                             const RWWString& defaultValue)
{
    std::lock_guard guard(mutex_);
    const PrinterValue* v = findValue(instance, name);
    return v && v->kind == PrinterValue::Kind::string && !v->text.isNull() ? v->text : defaultValue;
}

int TestPlatformFactory::printerBinary(GDriverInstance* instance, const RWWString& name, void* buffer,
                                       std::uint32_t size, std::uint32_t& sizeOut)
{
    std::lock_guard guard(mutex_);
    const PrinterValue* v = findValue(instance, name);
    // sizeOut is left untouched here, so a caller must look at the result before using it.
    if (!v || v->kind != PrinterValue::Kind::binary)
        return 0;
    const auto stored = static_cast<std::uint32_t>(v->bytes.size());
    // A size query answers with the rounded-up bound, not the exact length. A buffer of that size
    // is large enough for the value as it stands, and the read that follows reports the true
    // length.
    if (!buffer || size == 0) {
        sizeOut = binarySizeBound(stored);
        return 1;
    }
    // Too small a buffer fails without a partial copy, but sizeOut tells the caller what to
    // allocate for another try. A buffer of exactly the stored size is enough: 10 bytes fit in 10,
    // while 9 are refused.
    if (size < stored) {
        sizeOut = binarySizeBound(stored);
        return 0;
    }
    // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
    if (stored != 0)
        std::memcpy(buffer, v->bytes.data(), stored);
    sizeOut = stored;
    return 1;
}

// ---- Memory ---------------------------------------------------------------------------

void* TestPlatformFactory::allocate(std::size_t size)
{
    // The base class allocates outside the mutex, and a failed request is not counted.
    void* block = GOSFactory::allocate(size);
    if (block) {
        std::lock_guard guard(mutex_);
        ++allocations_;
    }
    return block;
}

void TestPlatformFactory::deallocate(void* block)
{
    // Null is not counted, just as failed allocations are not, so the two counts can be compared
    // to find blocks still held.
    if (block) {
        std::lock_guard guard(mutex_);
        ++deallocations_;
    }
    GOSFactory::deallocate(block);
}

std::uint64_t TestPlatformFactory::allocations() const
{
    std::lock_guard guard(mutex_);
    return allocations_;
}

std::uint64_t TestPlatformFactory::deallocations() const
{
    std::lock_guard guard(mutex_);
    return deallocations_;
}

// ---- Objects the platform makes --------------------------------------------------------

void TestPlatformFactory::setInterfaceSessionMaker(
    std::function<GInterfaceSession*(const GPrinterKey&)> maker)
{
    std::lock_guard guard(mutex_);
    // Passing an empty function takes the maker away again, and createInterfaceSession then
    // answers null.
    interfaceSessionMaker_ = std::move(maker);
}

void TestPlatformFactory::setRenderSessionMaker(std::function<GRenderSession*(const GPrinterKey&)> maker)
{
    std::lock_guard guard(mutex_);
    renderSessionMaker_ = std::move(maker);
}

void TestPlatformFactory::setSessionCompanionMaker(std::function<GSessionCompanion*(GRenderSession*)> maker)
{
    std::lock_guard guard(mutex_);
    companionMaker_ = std::move(maker);
}

void TestPlatformFactory::setOutputChannelMaker(
    std::function<GOutputChannel*(GRenderSession*, const RWWString&, std::uint32_t)> maker)
{
    std::lock_guard guard(mutex_);
    channelMaker_ = std::move(maker);
}

void TestPlatformFactory::setGlyphCacheMaker(std::function<GGlyphRasterizer*()> maker)
{
    std::lock_guard guard(mutex_);
    glyphCacheMaker_ = std::move(maker);
}

void TestPlatformFactory::setFontGlyphSourceMaker(std::function<GFontGlyphSource*()> maker)
{
    std::lock_guard guard(mutex_);
    glyphSourceMaker_ = std::move(maker);
}

GInterfaceSession* TestPlatformFactory::createInterfaceSession(const GPrinterKey& key)
{
    // The member is passed by reference without the lock, which is sound because callMaker reads
    // it only once it holds the mutex. The other create methods below rely on the same order.
    return callMaker(mutex_, interfaceSessionMaker_, key);
}

GRenderSession* TestPlatformFactory::createRenderSession(const GPrinterKey& key)
{
    return callMaker(mutex_, renderSessionMaker_, key);
}

GSessionCompanion* TestPlatformFactory::createSessionCompanion(GRenderSession* session)
{
    return callMaker(mutex_, companionMaker_, session);
}

GOutputChannel* TestPlatformFactory::createOutputChannel(GRenderSession* session, const RWWString& outputName,
                                                         std::uint32_t flags)
{
    // The maker gets the session, name and flags unchanged, and its result goes straight back,
    // null included.
    return callMaker(mutex_, channelMaker_, session, outputName, flags);
}

GGlyphRasterizer* TestPlatformFactory::createGlyphCache()
{
    return callMaker(mutex_, glyphCacheMaker_);
}

GFontGlyphSource* TestPlatformFactory::createFontGlyphSource()
{
    return callMaker(mutex_, glyphSourceMaker_);
}

} // namespace drvtest
