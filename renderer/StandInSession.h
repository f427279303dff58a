#pragma once
// The stand-in rendering module's process side: the platform factory of
// the printing process and the render session it makes (see README.md).

#include "GOutputChannel.h"
#include "GPrinterKey.h"
#include "StandInPlatform.h"
#include "BasicRenderSession.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace renderer {

class StandInWatermark;

/// Names the driver a session is for; keys compare by that name.
class StandInPrinterKey : public GPrinterKey {
public:
    explicit StandInPrinterKey(std::u16string driver) : driver_(std::move(driver)) {}
    int isSameDriver(const GPrinterKey& other) const override;
    const std::u16string& driver() const noexcept { return driver_; }

private:
    std::u16string driver_;
};

/// The render session: the job's settings are the profile's printer
/// settings with the job's overrides (given whole by setPrinterSettings and
/// setDocumentSettings), the handle is the one the driver server gave, and
/// the job end clears the font database.
class StandInRenderSession : public qvplatform::BasicRenderSession {
public:
    explicit StandInRenderSession(std::u16string driver);
    ~StandInRenderSession() override;

    void setHandle(std::uint32_t handle) noexcept { handle_ = handle; }
    std::uint32_t jobHandle() override { return handle_; }
    GPrinterKey* makeKey() override { return new StandInPrinterKey(driver_); }
    void loadApplicationFlags() override {}

    /// The watermark (StandInWatermark): a handle while the description's
    /// text can be drawn; the text in the face, style and size it names,
    /// centred on the medium, turned by its angle, in its colour. The font
    /// is realized at the first page and serves the rest of the job.
    std::uint32_t beginWatermark(GWatermarkDescription* description, std::int16_t* mediumSize,
                                 std::uint32_t* renderValue) override;
    GCommand* renderWatermark(const RWWString& text, std::uint32_t renderHandle, std::uint32_t renderValue,
                              const GRGBColor* colour, const GMedia* medium,
                              std::int32_t characterSet) override;
    void endWatermark(std::uint32_t* renderHandle) override;
    /// Lets go of the watermark's font too, as the job's other fonts go.
    void clearFontDatabase() override;

    /// The job's resolution in dpi, for the watermark's font.
    void setResolution(std::int16_t dpi) noexcept { resolution_ = dpi; }

    /// The driver data file the driver server reads for this session.
    void setDataFile(const RWWString& path) { dataFile_ = path; }
    const RWWString& dataFile() const noexcept { return dataFile_; }
    /// Makes the job's output channel for the output name of the document.
    void setChannelMaker(std::function<GOutputChannel*(const RWWString&)> maker)
    {
        channelMaker_ = std::move(maker);
    }
    GOutputChannel* makeChannel(const RWWString& outputName) const
    {
        return channelMaker_ ? channelMaker_(outputName) : nullptr;
    }

    /// The printer's values as read from its printer (a spooler printer's,
    /// read once under its lock): the session's printer values are these,
    /// kept in memory, instead of the state folder's file. Keys as
    /// printerValueKey gives them.
    void setPrinterValues(std::map<std::string, std::pair<char, std::string>> values)
    {
        printerValues_ = std::move(values);
        ownValues_ = true;
    }
    bool hasOwnValues() const noexcept { return ownValues_; }
    std::map<std::string, std::pair<char, std::string>>& ownValues() noexcept { return printerValues_; }

private:
    std::u16string driver_;
    std::uint32_t handle_ = 0;
    RWWString dataFile_;
    std::function<GOutputChannel*(const RWWString&)> channelMaker_;
    std::uint32_t watermarkHandles_ = 0;
    std::unique_ptr<StandInWatermark> watermark_;
    std::int16_t resolution_ = 300;
    std::map<std::string, std::pair<char, std::string>> printerValues_;
    bool ownValues_ = false;
};

/// The output channel of a job: a host file, standard output ("-"), or a
/// text kept in memory; each can be told to fail after so many bytes.
class StandInChannel : public GOutputChannel {
public:
    /// Writes the file at `hostPath`, or standard output for "-".
    explicit StandInChannel(const std::string& hostPath);
    /// Appends to `sink`.
    explicit StandInChannel(std::shared_ptr<std::string> sink);
    ~StandInChannel() override;

    /// Takes `bytes` more, then writes come up short and fail.
    void failAfter(std::uint64_t bytes) noexcept { budget_ = bytes; }
    /// Where the channel puts, in words, why the file could not be made or
    /// written (the path and the system's reason); the first failure stays.
    void reportFailuresTo(std::shared_ptr<std::string> failure) noexcept { failure_ = std::move(failure); }

    std::uint16_t startJob(const RWWString& name, std::int32_t wrap) override;
    std::uint16_t write(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t& written) override;
    std::uint16_t endJob() override;
    std::uint16_t abort() override;
    std::int32_t isOpen() override { return jobState() != aborted ? 1 : 0; }

private:
    void fail(const char* what, int error);

    std::string path_;
    std::shared_ptr<std::string> failure_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    std::shared_ptr<std::string> sink_;
    std::uint64_t budget_ = UINT64_MAX;
};

/// The printer values as the file `printer-values` holds them: by folded
/// name (UTF-16 units, big-endian bytes), the kind ('d' dword, 's' string,
/// 'b' binary) and the value's bytes. One line per value, "kind name-hex
/// value-hex"; lines that do not read are skipped.
using PrinterValues = std::map<std::string, std::pair<char, std::string>>;
PrinterValues parsePrinterValues(std::string_view text);
/// The key of a value's name in PrinterValues (names compare without ASCII case).
std::string printerValueKey(const RWWString& name);
std::string formatPrinterValues(const PrinterValues& values);

/// The printing process's platform services. Temporary files live in a
/// private folder removed at the end (StandInPlatform, named after the
/// program); printer values
/// live in a file under the state directory, so they outlast the process.
class StandInPlatformFactory : public qvplatform::StandInPlatform {
public:
    /// `stateDirectory` (made when missing) holds the driver data file and
    /// the printer values.
    explicit StandInPlatformFactory(const std::string& stateDirectory);
    ~StandInPlatformFactory() override;

    /// The state directory: $QV_STATE_DIR, else $XDG_STATE_HOME/qv, else
    /// ~/.local/state/qv.
    static std::string defaultStateDirectory();
    const std::string& stateDirectory() const noexcept { return state_; }
    /// True when the state directory could be made.
    bool usable() const noexcept { return usable_; }
    /// Why it could not: the system's reason ("Read-only file system").
    const std::string& stateProblem() const noexcept { return stateProblem_; }

    /// A stand-in session's own data file and channel; the stand-in
    /// rasterizer and glyph source.
    RWWString dataFilePath(GDriverInstance* instance) override;
    GOutputChannel* createOutputChannel(GRenderSession* session, const RWWString& outputName,
                                        std::uint32_t flags) override;
    GGlyphRasterizer* createGlyphCache() override;
    GFontGlyphSource* createFontGlyphSource() override;
    /// Made by the environment that owns the factory.
    void setSessionMaker(std::function<GRenderSession*(const GPrinterKey&)> maker)
    {
        setRenderSessionMaker(std::move(maker));
    }

    int setPrinterDword(GDriverInstance* instance, const RWWString& name, std::uint32_t value) override;
    int setPrinterString(GDriverInstance* instance, const RWWString& name, const RWWString& value) override;
    int setPrinterBinary(GDriverInstance* instance, const RWWString& name, const void* data,
                         std::uint32_t size) override;
    std::uint32_t printerDword(GDriverInstance* instance, const RWWString& name,
                               std::uint32_t defaultValue) override;
    RWWString printerString(GDriverInstance* instance, const RWWString& name,
                            const RWWString& defaultValue) override;
    int printerBinary(GDriverInstance* instance, const RWWString& name, void* buffer, std::uint32_t size,
                      std::uint32_t& sizeOut) override;

private:
    struct Value {
        char kind = 'd'; ///< d dword, s string (UTF-16 units), b binary
        std::string bytes;
    };
    std::string valuesPath() const;
    bool loadValue(GDriverInstance* instance, const RWWString& name, Value& out);
    int storeValue(GDriverInstance* instance, const RWWString& name, const Value& value);

    std::string state_;
    bool usable_ = false;
    std::string stateProblem_;
    std::string privateTemp_;
    std::mutex valuesMutex_;
};

} // namespace renderer
