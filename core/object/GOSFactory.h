#pragma once
// The platform services. The core never talks to the operating system for
// anything that belongs to a printer or to the host process: printer
// values, machine configuration, temporary and driver directories, scratch
// files, locks, local time, the locale, character-code conversion and the
// construction of per-printer objects and output channels all go through
// the one GOSFactory the loading module installs. The printer-interface
// module supplies it in the processes that show settings, the rendering
// module in the process that prints, and tests use the test platform.
//
// Installation and lifetime.
//   - Constructing a factory deletes the factory constructed before it
//     (when that one still exists) and records the new one; the core
//     deletes the recorded factory when it unloads. So the loading module
//     never deletes its factory itself, and a factory must be made with
//     `new` unless it is destroyed before the next one is constructed.
//   - The factory that is deleted that way is also taken out of instance(),
//     so instance() never points to a destroyed factory; the loading
//     module then installs the new one with setInstance.
//   - The concrete constructor creates the global lock with its own
//     createLock and installs it with setGlobalLock; the destructor of the
//     factory deletes it.
//
// Paths. Paths inside the system are Windows style (pathSeparator is a
// backslash; a directory is "up to the last backslash"). Where a path
// reaches the file system the implementation maps it with hostPath.
//
// Operations marked "pure" have no body here; an implementation that
// cannot serve one returns null, 0 or the default it was given, and the
// callers in the core treat that as "not available".

#include "RWWString.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class GDriverInstance;
class GFontGlyphSource;
class GGlyphRasterizer;
class GInputStreamHolder;
class GInterfaceSession;
class GLocaleInfo;
class GLock;
class GObject;
class GOSVersion;
class GOutputChannel;
class GOutputStreamHolder;
class GPrinterKey;
class GRenderSession;
class GSessionCompanion;
class GUnicodeConverter;
class GValueStore;

class GOSFactory {
public:
    /// One date-and-time record of getLocalDateTime: eight 16-bit words
    /// whose meaning the platform fixes (the PJL job header reads the
    /// first record's words 0 to 4 as year, month, day, hour and minute).
    struct DateTimeRecord {
        std::array<std::uint16_t, 8> words{}; ///< the record's eight words
    };
    static_assert(sizeof(DateTimeRecord) == 16);

    /// Whether uniqueTempName must create the file it names.
    enum class TempName : std::uint8_t {
        nameOnly, ///< only find a name no file has
        create    ///< also create an empty file of that name
    };

    /// How many candidates uniqueTempName tries before it gives up.
    static constexpr int maxTempNameAttempts = 10000;
    /// The longest name template uniqueTempName uses; longer ones are cut.
    static constexpr std::size_t maxTemplateLength = 259;

    // ---- Process-wide state -----------------------------------------------

    /// The factory every caller uses; null until the loading module set it.
    /// Safe from any thread.
    static GOSFactory* instance() noexcept;
    /// Makes `factory` (not adopted: the record of the last constructed
    /// factory owns it) the one instance() returns; null clears it.
    static void setInstance(GOSFactory* factory) noexcept;
    /// The lock that guards the lazy creation of other locks (ensureLock);
    /// null when none was installed.
    static GLock* globalLock() noexcept;
    /// Adopts `lock` as the global lock; a different lock installed before
    /// is deleted. Called by the concrete factory's constructor.
    static void setGlobalLock(GLock* lock) noexcept;
    /// What the core does when it unloads: the driver server is shut down
    /// and deleted first, then the last constructed factory. One owner
    /// keeps that order, which two static objects could not.
    static void unloadCore() noexcept;

    /// Deletes the global lock, takes this factory out of instance() and
    /// of the record of the last constructed factory.
    virtual ~GOSFactory();
    GOSFactory(const GOSFactory&) = delete;
    GOSFactory& operator=(const GOSFactory&) = delete;

    // ---- Per-printer objects and output ---------------------------------

    /// Pure. The interface-side per-printer object for `key`, as its
    /// interface-session part, or null. The key stays the caller's.
    virtual GInterfaceSession* createInterfaceSession(const GPrinterKey& key) = 0;
    /// Pure. The render-side per-printer object for `key`, or null.
    virtual GRenderSession* createRenderSession(const GPrinterKey& key) = 0;
    /// The render session to use for `session`; returns its argument.
    virtual GRenderSession* mapRenderSession(GRenderSession* session);
    /// Pure. An object the render session keeps and deletes with it, or null.
    virtual GSessionCompanion* createSessionCompanion(GRenderSession* session) = 0;
    /// Pure. Fills two date-and-time records and the time-zone offset in
    /// minutes; non-zero when it filled them, 0 otherwise.
    virtual int getLocalDateTime(DateTimeRecord& first, DateTimeRecord& second, std::int16_t& offset) = 0;
    /// Does nothing; no caller.
    virtual void reservedHookA(void* pointer);
    /// Pure. The output channel of a render session for the output named
    /// `outputName`, or null; the caller owns it.
    virtual GOutputChannel* createOutputChannel(GRenderSession* session, const RWWString& outputName,
                                                std::uint32_t flags) = 0;
    /// Clears `version`, fills it with GOSVersion::query and returns it.
    virtual GOSVersion& getOSVersion(GOSVersion& version);
    /// Pure. A new rasterizer for a bitmap font (the caller owns it), or null.
    virtual GGlyphRasterizer* createGlyphCache() = 0;
    /// Pure. A new glyph-width source for a font (the caller owns it), or null.
    virtual GFontGlyphSource* createFontGlyphSource() = 0;
    /// Pure. The process-wide converter, or null. GUnicodeConverter::instance
    /// calls it at most once while it answers non-null and owns the result.
    virtual GUnicodeConverter* createUnicodeConverter() = 0;

    // ---- Streams ---------------------------------------------------------

    /// Pure. A new holder (the caller deletes it) reading the caller's block
    /// of `size` bytes in `format` (0 portable, 1 binary, 2 endian-neutral).
    virtual GInputStreamHolder* openInputStream(const void* block, std::size_t size, int format) = 0;
    /// Pure. A new holder reading the file named by `path`.
    virtual GInputStreamHolder* openInputFile(const RWWString& path, int format) = 0;
    /// Pure. A new holder writing into the caller's block of `size` bytes.
    virtual GOutputStreamHolder* openOutputStream(void* block, std::size_t size, int format) = 0;
    /// Pure. A new holder writing (creating or truncating) the named file.
    virtual GOutputStreamHolder* openOutputFile(const RWWString& path, int format) = 0;

    // ---- Locks, module, directories and files ----------------------------

    /// Double-checked creation: when `lock` holds no lock, creates one with
    /// createLock under the global lock (without locking when there is no
    /// global lock). A lock already there is left alone and the global lock
    /// is not touched. Afterwards `lock` holds a lock unless createLock
    /// failed. Failing to acquire or release the global lock is fatal
    /// (errors 301 and 302, source "osfactry").
    virtual void ensureLock(std::atomic<GLock*>& lock);
    /// Stores the loading module's handle and returns it.
    virtual void* setModuleHandle(void* handle);
    /// The stored module handle; null until set.
    virtual void* moduleHandle() const;
    /// Pure. The path of the printer's driver data file.
    virtual RWWString dataFilePath(GDriverInstance* instance) = 0;
    /// Pure. A new locale record of the current user (the caller deletes
    /// it), or null.
    virtual GLocaleInfo* createLocaleInfo() = 0;
    /// The country code a locale record from createLocaleInfo would hold,
    /// or none when none can be made. A platform may read that one value
    /// alone: paper defaults ask for nothing else.
    virtual std::optional<std::int32_t> localeCountryCode();
    /// Pure. The directory for the temporary files of a printer's jobs.
    virtual RWWString tempDirectory(GDriverInstance* instance) = 0;
    /// Pure. The directory that holds the driver's files, without a final
    /// separator.
    virtual RWWString driverDirectory() = 0;
    /// A file name in `directory` built from `nameTemplate` (the default
    /// template when empty; cut at maxTemplateLength characters) with every
    /// "&" replaced by a random base-36 character (0-9, A-Z), that no file
    /// had; with TempName::create an empty file of that name now exists.
    /// A separator is put between directory and name unless the directory
    /// is empty or already ends in one. After maxTempNameAttempts
    /// candidates that exist or cannot be created the result is empty, and
    /// callers treat an empty name as failure.
    virtual RWWString uniqueTempName(const RWWString& directory, const RWWString& nameTemplate,
                                     TempName mode);
    /// Pure. Seeds the generator random uses.
    virtual void seedRandom() = 0;
    /// Pure. A non-negative random integer.
    virtual std::int32_t random() = 0;
    /// Pure. 1 when a file of that name exists, else 0.
    virtual int fileExists(const RWWString& path) = 0;
    /// Pure. 1 when an empty file of that name was created (and closed),
    /// else 0.
    virtual int createFile(const RWWString& path) = 0;
    /// The separator of directory and file name: a backslash.
    virtual char16_t pathSeparator() const;
    /// The default template of uniqueTempName: "&&&&&&&&.&&&".
    virtual RWWString tempNameTemplate() const;
    /// `size` bytes from the global allocator, or null when they cannot be
    /// had (the memory reserve's handler runs first when installed).
    virtual void* allocate(std::size_t size);
    /// Frees a block from allocate; null is allowed.
    virtual void deallocate(void* block);
    /// Does nothing; no caller.
    virtual void reservedHookB(void* pointer);

    // ---- Printer values ---------------------------------------------------

    /// Pure. A new store over the printer's values (the caller deletes it).
    virtual GValueStore* createValueStore(GDriverInstance* instance) = 0;
    /// Pure. Store a named value of the printer: 1 on success, 0 on failure.
    virtual int setPrinterDword(GDriverInstance* instance, const RWWString& name, std::uint32_t value) = 0;
    virtual int setPrinterString(GDriverInstance* instance, const RWWString& name,
                                 const RWWString& value) = 0;
    /// Pure. A byte block of any size (`data` may be null when `size` is 0).
    virtual int setPrinterBinary(GDriverInstance* instance, const RWWString& name, const void* data,
                                 std::uint32_t size) = 0;
    /// Removes the named value of the printer: 1 when it is gone (or was
    /// never there), 0 when it could not be removed. The base keeps no
    /// values and answers 0.
    virtual int deletePrinterValue(GDriverInstance* instance, const RWWString& name);
    /// Stores `object` (the caller keeps it) in the portable format as a
    /// binary printer value. The buffer starts at 1.5 times the object's
    /// binaryStoreSize and doubles after each overflow, three attempts in
    /// all. 1 when stored; 0 (the printer value unchanged) when the object
    /// is null, never fitted, a buffer could not be had or the printer
    /// value could not be written. Buffers come from allocate and are
    /// always freed.
    virtual int storeObject(GDriverInstance* instance, const RWWString& name, const GObject* object);
    /// Pure. The stored 32-bit value, or `defaultValue` when it is missing or
    /// not a 32-bit value.
    virtual std::uint32_t printerDword(GDriverInstance* instance, const RWWString& name,
                                       std::uint32_t defaultValue) = 0;
    /// Pure. The stored string, or `defaultValue` when missing or empty.
    virtual RWWString printerString(GDriverInstance* instance, const RWWString& name,
                                    const RWWString& defaultValue) = 0;
    /// Pure. Two-call protocol: with a null buffer (or `size` 0) it returns 1
    /// and an upper bound of the stored size in `sizeOut`, or 0 when there
    /// is no value; with a buffer of that size it returns 1 and the bytes
    /// read in `sizeOut`. Any other result is a failure.
    virtual int printerBinary(GDriverInstance* instance, const RWWString& name, void* buffer,
                              std::uint32_t size, std::uint32_t& sizeOut) = 0;
    /// The whole binary value: what asking its size (printerBinary without a
    /// buffer) and then reading it into that many bytes give. 1: read; 0: no
    /// value (its size cannot be asked or is 0); -1: the read fails. A
    /// platform may read it in one hold of the printer's data.
    virtual int wholePrinterBinary(GDriverInstance* instance, const RWWString& name, std::vector<std::uint8_t>& out);
    /// Reads back an object stored by storeObject: a new object owned by the
    /// caller, or null when the value is missing, empty, inconsistent or
    /// does not hold a persistable object. A missing value allocates
    /// nothing.
    virtual GObject* restoreObject(GDriverInstance* instance, const RWWString& name);

    // ---- Machine configuration --------------------------------------------

    /// Pure. A string value of a machine-wide configuration key, or the
    /// default.
    virtual RWWString machineString(const RWWString& keyPath, const RWWString& valueName,
                                    const RWWString& defaultValue) = 0;
    /// Pure. A 32-bit value of a machine-wide configuration key, or the
    /// default.
    virtual std::uint32_t machineDword(const RWWString& keyPath, const RWWString& valueName,
                                       std::uint32_t defaultValue) = 0;
    /// Pure. 1 when the machine-wide key can be opened for reading.
    virtual int machineKeyExists(const RWWString& keyPath) = 0;

    /// Pure. A new lock (the caller owns it), or null.
    virtual GLock* createLock() = 0;

    /// The file-system name of a path of the system: the narrow form
    /// (toNarrowString) with every backslash turned into '/'. An
    /// implementation maps its paths here in every operation that opens,
    /// tests or creates a file, and core code that hands a system path to
    /// the file system itself (a disk store's file) maps it here first.
    virtual std::string hostPath(const RWWString& path) const;

protected:
    /// Empty driver-directory cache, no module handle. Deletes the factory
    /// constructed before this one (when it still exists) and records this
    /// one.
    GOSFactory();

    /// The driver directory an implementation computed and keeps; empty
    /// until it sets it.
    const RWWString& driverDirectoryCache() const noexcept { return driverDirectoryCache_; }
    void setDriverDirectoryCache(const RWWString& directory) { driverDirectoryCache_ = directory; }

private:
    RWWString driverDirectoryCache_;
    void* moduleHandle_ = nullptr;
};
