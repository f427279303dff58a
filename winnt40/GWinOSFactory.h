#pragma once
// The platform services of the printer-interface module, over the Windows
// stand-in: printer data through the spooler (binary values in 248-byte
// chunks), machine values from the registry, [Intl] of win.ini as the
// locale, semaphore locks, and files through the stand-in's path mapper.
//
// Binary printer value V of N bytes: a REG_DWORD V holding the chunk count
// C = N / 248 + 1, then REG_BINARY values "V:0" to "V:C-1", every chunk 248
// bytes but the last, which holds the rest (0 bytes when N is a multiple of
// 248). The count is read back as untrusted: above maxChunks the value
// reads as missing.

#include "GOSFactory.h"

#include "winshim/types.h"

#include <cstdint>
#include <string_view>
#include <vector>

class GWinOSFactory : public GOSFactory {
public:
    /// Bytes of every chunk but the last.
    static constexpr std::uint32_t chunkSize = 248;
    /// The most chunks a stored count may name (1 MiB of data).
    static constexpr std::uint32_t maxChunks = (1u << 20) / chunkSize + 1;
    /// The last resort of tempDirectory.
    static constexpr const char16_t* spoolDirectory = u"\\SystemRoot\\System32\\Spool\\Printers";

    /// Records itself as the current factory and installs a GSemaphoreLock as
    /// the global lock.
    GWinOSFactory();
    ~GWinOSFactory() override;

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
    RWWString dataFilePath(GDriverInstance* instance) override = 0;
    /// [Intl] of win.ini, with the United States defaults.
    GLocaleInfo* createLocaleInfo() override;
    std::optional<std::int32_t> localeCountryCode() override;
    /// Printer value "TempDirectoryLocation", TMP, TEMP, then spoolDirectory.
    RWWString tempDirectory(GDriverInstance* instance) override;
    /// The spooler's driver directory with "\2", kept after the first success.
    RWWString driverDirectory() override;
    void seedRandom() override;
    std::int32_t random() override;
    int fileExists(const RWWString& path) override;
    /// Creates a new empty file only: never an existing file, never
    /// through a link.
    int createFile(const RWWString& path) override;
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
    /// In one hold of the printer's data.
    int wholePrinterBinary(GDriverInstance* instance, const RWWString& name,
                           std::vector<std::uint8_t>& out) override;
    /// Under the printer's data lock (GPrinterDataLock), so the size asked
    /// first is still the size read, and nothing stored is seen half done.
    int storeObject(GDriverInstance* instance, const RWWString& name, const GObject* object) override;
    /// A value that is there but does not restore is told to the stand-in
    /// as damaged (named, with what the printer uses instead).
    GObject* restoreObject(GDriverInstance* instance, const RWWString& name) override;
    /// Whether the printer has a data value `name`, of any type.
    bool valueIsThere(GDriverInstance* instance, const RWWString& name);
    /// What a printer uses in place of its stored value `name` when it does
    /// not read, for the message that names it.
    static const char* lostValueMeaning(std::u16string_view name);
    RWWString machineString(const RWWString& keyPath, const RWWString& valueName,
                            const RWWString& defaultValue) override;
    std::uint32_t machineDword(const RWWString& keyPath, const RWWString& valueName,
                               std::uint32_t defaultValue) override;
    int machineKeyExists(const RWWString& keyPath) override;
    GLock* createLock() override;
    /// Through the stand-in's path mapper; empty for a path that cannot be
    /// placed (the open then fails).
    std::string hostPath(const RWWString& path) const override;

    /// The printer handle of the instance's printer-data calls.
    virtual HANDLE printerHandle(GDriverInstance* instance) = 0;

    /// The name of chunk `index` of value `name`.
    static RWWString chunkName(const RWWString& name, std::uint32_t index);

private:
    /// Reads chunks 0 to count-1 of value `name` one after the other into
    /// `out` (`size` bytes), `total` the bytes they gave; false when one is
    /// missing, not binary or passes the room left.
    static bool readChunks(HANDLE printer, const RWWString& name, std::uint32_t count, BYTE* out,
                           std::uint32_t size, std::uint32_t& total);
};
