#pragma once
// The platform services of the stand-in: what the driver core asks of the
// operating system (GOSFactory), answered in one process. It keeps printer
// values and machine configuration in memory, works in a real folder of its
// own, draws deterministic random numbers, converts character codes through
// the code pages of CodePageConverter, and makes locks that can be told to
// fail. The tools build on it (renderer's StandInPlatformFactory keeps the
// printer values in the state folder); the tests use it as it is.
//
// Life. Construct it with `new` (a std::unique_ptr is fine) or as a local
// that is destroyed before the next factory is constructed: constructing a
// factory deletes the one made before it, and the core deletes the last one
// at exit (see GOSFactory), so never keep one in a static. On construction
// it
//   - takes the folder it is given (makeFolder makes one), with "temp" and
//     "driver" made inside;
//   - installs a StandInLock as the global lock;
//   - makes itself GOSFactory::instance() (unless Install::notInstalled);
//   - points GDynamicLibrary's default directory at its driver directory.
// Destruction removes that directory with everything in it, puts the
// dynamic-library directory back and takes the factory out of instance().
//
// Paths. What the system sees is Windows style: the host path with every
// '/' turned into a backslash ("/tmp/x/temp" is "\tmp\x\temp"); hostPath
// maps it back where it reaches the file system.
//
// Files: fileExists asks about the name itself (a link counts, wherever it
// leads), and createFile makes a new empty file only where no name exists:
// it never truncates a file nor follows a link.
//
// Printer values are kept per GDriverInstance pointer (null is a printer
// of its own); names compare without regard to ASCII case, as the
// platform's do. A binary value answers the size probe of printerBinary
// with the upper bound the chunked platform store gives, (size / 248 + 1)
// x 248 bytes, so callers that take the probe as the exact size are caught.
//
// Knobs and counters are safe from any thread.

#include "GOSFactory.h"
#include "StandInLock.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qvplatform {

class StandInPlatform : public GOSFactory {
public:
    /// Whether the constructor makes the factory GOSFactory::instance().
    enum class Install : std::uint8_t { asInstance, notInstalled };

    /// One stored printer value.
    struct PrinterValue {
        enum class Kind : std::uint8_t { dword, string, binary };
        Kind kind = Kind::dword;
        std::uint32_t dword = 0;         ///< the value of a dword
        RWWString text;                  ///< the text of a string
        std::vector<std::uint8_t> bytes; ///< the bytes of a binary value
    };

    /// Bytes of one chunk of the platform's binary printer values.
    static constexpr std::uint32_t chunkSize = 248;
    /// The file name of dataFilePath in the driver directory, unless a test
    /// sets another path.
    static constexpr const char16_t* dataFileName = u"printer.dat";

    /// `rootFolder` is the platform's own folder, removed with everything in
    /// it on destruction; empty when none could be made (files then fail).
    explicit StandInPlatform(std::string rootFolder, Install install = Install::asInstance);
    /// A fresh empty folder "<prefix>-XXXXXX" under the temporary directory
    /// (TMPDIR when set); empty when it cannot be made.
    static std::string makeFolder(const std::string& prefix);
    ~StandInPlatform() override;

    // ---- Paths -------------------------------------------------------------

    /// The Windows-style form of a host path (every '/' a backslash).
    static RWWString systemPath(const std::string& hostPath);
    /// The factory's own directory, removed on destruction.
    const std::string& rootHostDirectory() const noexcept { return root_; }
    /// The host directories behind tempDirectory and driverDirectory.
    std::string tempHostDirectory() const;
    std::string driverHostDirectory() const;
    /// The names of the entries in the temporary directory, sorted; tests
    /// check with it that every temporary file was removed.
    std::vector<std::string> tempHostFiles() const;
    /// Points tempDirectory (for every printer) at another host directory.
    void setTempHostDirectory(const std::string& directory);
    /// Points driverDirectory, and GDynamicLibrary's default directory, at
    /// another host directory (for instance where a test library was built).
    void setDriverHostDirectory(const std::string& directory);

    // ---- Random numbers ----------------------------------------------------

    /// The seed seedRandom starts the generator from (1 unless set). The
    /// generator is the classic linear congruential one: values 0 to 32767.
    /// Values random returns, in order, before it goes back to the
    /// generator; seedRandom does not drop them.
    void scriptRandom(std::vector<std::int32_t> values);

    // ---- Locks -------------------------------------------------------------

    /// The global lock this factory installed, while it is still installed.
    StandInLock* installedGlobalLock() const;
    /// How locks made from now on by createLock behave.
    void setNewLockFailure(StandInLock::Failure failure);
    /// How many locks createLock made.
    std::uint32_t locksCreated() const;

    // ---- Time, machine configuration, converter ---------------------------

    /// What getLocalDateTime answers from now on (it then returns 1; until
    /// this is called it zeroes everything and returns 0).
    void setLocalDateTime(const DateTimeRecord& first, const DateTimeRecord& second, std::int16_t offset);
    /// Whether createUnicodeConverter makes a CodePageConverter (the
    /// default) or answers null, and how often it was asked.
    void setMakesConverter(bool makes);
    std::uint32_t converterRequests() const;

    // ---- Printer values ------------------------------------------------------

    /// The value stored under `name` for `instance`, if any.
    std::optional<PrinterValue> printerValue(GDriverInstance* instance, const RWWString& name) const;
    /// How many values `instance` has.
    std::size_t printerValueCount(GDriverInstance* instance) const;
    /// Makes every printer-value write fail (return 0, store nothing).
    void setPrinterWritesFail(bool fail);
    /// The size probe's answer for a binary value of `size` bytes.
    static std::uint32_t binarySizeBound(std::uint32_t size) noexcept;

    // ---- Memory --------------------------------------------------------------

    /// Blocks handed out by allocate and taken back by deallocate (null
    /// not counted).
    std::uint64_t allocations() const;
    std::uint64_t deallocations() const;

    // ---- Objects the platform makes --------------------------------------------
    // Each answers null until a test gives it a maker.

    void setInterfaceSessionMaker(std::function<GInterfaceSession*(const GPrinterKey&)> maker);
    void setRenderSessionMaker(std::function<GRenderSession*(const GPrinterKey&)> maker);
    void setSessionCompanionMaker(std::function<GSessionCompanion*(GRenderSession*)> maker);
    void setOutputChannelMaker(
        std::function<GOutputChannel*(GRenderSession*, const RWWString&, std::uint32_t)> maker);
    void setGlyphCacheMaker(std::function<GGlyphRasterizer*()> maker);
    void setFontGlyphSourceMaker(std::function<GFontGlyphSource*()> maker);
    /// createLocaleInfo answers what this maker gives (null allowed); until
    /// one is set it answers a default GLocaleInfo.
    void setLocaleInfoMaker(std::function<GLocaleInfo*()> maker);

    // ---- GOSFactory ------------------------------------------------------------

    GInterfaceSession* createInterfaceSession(const GPrinterKey& key) override;
    GRenderSession* createRenderSession(const GPrinterKey& key) override;
    GSessionCompanion* createSessionCompanion(GRenderSession* session) override;
    int getLocalDateTime(DateTimeRecord& first, DateTimeRecord& second, std::int16_t& offset) override;
    GOutputChannel* createOutputChannel(GRenderSession* session, const RWWString& outputName,
                                        std::uint32_t flags) override;
    GGlyphRasterizer* createGlyphCache() override;
    GFontGlyphSource* createFontGlyphSource() override;
    GUnicodeConverter* createUnicodeConverter() override;
    GInputStreamHolder* openInputStream(const void* block, std::size_t size, int format) override;
    GInputStreamHolder* openInputFile(const RWWString& path, int format) override;
    GOutputStreamHolder* openOutputStream(void* block, std::size_t size, int format) override;
    GOutputStreamHolder* openOutputFile(const RWWString& path, int format) override;
    RWWString dataFilePath(GDriverInstance* instance) override;
    GLocaleInfo* createLocaleInfo() override;
    RWWString tempDirectory(GDriverInstance* instance) override;
    RWWString driverDirectory() override;
    void seedRandom() override;
    std::int32_t random() override;
    int fileExists(const RWWString& path) override;
    int createFile(const RWWString& path) override;
    void* allocate(std::size_t size) override;
    void deallocate(void* block) override;
    GValueStore* createValueStore(GDriverInstance* instance) override;
    int setPrinterDword(GDriverInstance* instance, const RWWString& name, std::uint32_t value) override;
    int setPrinterString(GDriverInstance* instance, const RWWString& name, const RWWString& value) override;
    int deletePrinterValue(GDriverInstance* instance, const RWWString& name) override;
    int setPrinterBinary(GDriverInstance* instance, const RWWString& name, const void* data,
                         std::uint32_t size) override;
    std::uint32_t printerDword(GDriverInstance* instance, const RWWString& name,
                               std::uint32_t defaultValue) override;
    RWWString printerString(GDriverInstance* instance, const RWWString& name,
                            const RWWString& defaultValue) override;
    int printerBinary(GDriverInstance* instance, const RWWString& name, void* buffer, std::uint32_t size,
                      std::uint32_t& sizeOut) override;
    RWWString machineString(const RWWString& keyPath, const RWWString& valueName,
                            const RWWString& defaultValue) override;
    std::uint32_t machineDword(const RWWString& keyPath, const RWWString& valueName,
                               std::uint32_t defaultValue) override;
    int machineKeyExists(const RWWString& keyPath) override;
    GLock* createLock() override;

private:
    // Names compared without regard to ASCII case.
    static std::u16string fold(const RWWString& name);
    int storeValue(GDriverInstance* instance, const RWWString& name, PrinterValue value);
    const PrinterValue* findValue(GDriverInstance* instance, const RWWString& name) const;

    struct MachineValue {
        bool isDword = false;
        std::uint32_t dword = 0;
        RWWString text;
    };

    mutable std::mutex mutex_;
    std::string root_;
    std::string tempHost_;
    std::string driverHost_;
    std::string previousLibraryDirectory_;
    std::map<GDriverInstance*, RWWString> dataFiles_;

    std::uint32_t seed_ = 1;
    std::uint32_t state_ = 1;
    std::deque<std::int32_t> script_;

    StandInLock::Failure newLockFailure_ = StandInLock::Failure::none;
    std::uint32_t locksCreated_ = 0;
    GLock* ownGlobalLock_ = nullptr;

    bool hasDateTime_ = false;
    DateTimeRecord first_;
    DateTimeRecord second_;
    std::int16_t offset_ = 0;

    std::map<std::u16string, std::map<std::u16string, MachineValue>> machine_;
    bool makesConverter_ = true;
    std::uint32_t converterRequests_ = 0;

    std::map<GDriverInstance*, std::map<std::u16string, PrinterValue>> printerValues_;
    bool writesFail_ = false;

    std::uint64_t allocations_ = 0;
    std::uint64_t deallocations_ = 0;

    std::function<GInterfaceSession*(const GPrinterKey&)> interfaceSessionMaker_;
    std::function<GLocaleInfo*()> localeInfoMaker_;
    std::function<GRenderSession*(const GPrinterKey&)> renderSessionMaker_;
    std::function<GSessionCompanion*(GRenderSession*)> companionMaker_;
    std::function<GOutputChannel*(GRenderSession*, const RWWString&, std::uint32_t)> channelMaker_;
    std::function<GGlyphRasterizer*()> glyphCacheMaker_;
    std::function<GFontGlyphSource*()> glyphSourceMaker_;
};

} // namespace qvplatform
