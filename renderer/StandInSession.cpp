/*
 * Implements the session's watermark, the channel a job's bytes go out through, and the platform
 * factory that hands out glyph objects and keeps printer values. A channel opens its target when a
 * job starts, counts bytes against a budget, and closes what it owns when the job ends or aborts.
 * Printer values travel as a kind letter and raw bytes: the typed setters and getters convert to
 * that form, and loadValue and storeValue pick either the session's own values or a text file in
 * the state directory. One mutex guards both paths, and the file is read again on each access.
 */
#include "StandInSession.h"

#include "GSettingKeys.h"
#include "RWFile.h"

#include "GConfiguration.h"
#include "GMedia.h"
#include "GPrinterLanguage.h"
#include "GRGBColor.h"
#include "GWatermarkDescription.h"
#include "StandInWatermark.h"
#include "FileWrite.h"
#include "QvStateDirectory.h"
#include "StandInRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace renderer {

int StandInPrinterKey::isSameDriver(const GPrinterKey& other) const
{
    // Casting the pointer rather than the reference turns a key of another class into null, so it
    // compares as different instead of throwing.
    const auto* o = dynamic_cast<const StandInPrinterKey*>(&other);
    return o && o->driver_ == driver_ ? 1 : 0;
}

StandInRenderSession::StandInRenderSession(std::u16string driver) : driver_(std::move(driver)) {}

StandInRenderSession::~StandInRenderSession() = default;

void StandInRenderSession::clearFontDatabase()
{
    // The watermark was built with this session, so it goes before the base clears its fonts; the
    // next beginWatermark builds a new one.
    watermark_.reset();
    BasicRenderSession::clearFontDatabase();
}

// ---- Watermark -----------------------------------------------------------------------

std::uint32_t StandInRenderSession::beginWatermark(GWatermarkDescription* description, std::int16_t*,
                                                   std::uint32_t* renderValue)
{
    // 0 is the answer for "no watermark", and renderWatermark draws nothing for it.
    if (!description || description->text.length() == 0)
        return 0;
    // The font is realized once a job (and again only for another face,
    // size or text), so every page draws with the same one.
    if (!watermark_ || !watermark_->draws(*description, resolution_)) {
        // Without a configuration the watermark is still built, with a null font list.
        GConfiguration* configuration = this->configuration();
        GObject* lists = configuration ? configuration->findByKey(SettingKey::deviceFontList) : nullptr;
        watermark_ = std::make_unique<StandInWatermark>(*description, lists, resolution_, this);
    }
    if (!watermark_->usable())
        return 0;
    if (renderValue)
        *renderValue = 0;
    // Handles count up and skip 0 when they wrap: after 4294967295 comes 1.
    if (++watermarkHandles_ == 0)
        ++watermarkHandles_;
    return watermarkHandles_;
}

GCommand* StandInRenderSession::renderWatermark(const RWWString& text, std::uint32_t renderHandle,
                                                std::uint32_t, const GRGBColor* colour, const GMedia* medium,
                                                std::int32_t)
{
    // The handle is only tested against 0, not matched to a particular beginWatermark; what is
    // drawn is the watermark currently held.
    if (renderHandle == 0 || text.length() == 0 || !medium || !watermark_)
        return nullptr;
    // Light grey, fully specified here, stands in when the caller gives no colour.
    return watermark_->render(colour ? *colour : GRGBColor(192, 192, 192, 255), *medium);
}

void StandInRenderSession::endWatermark(std::uint32_t* renderHandle)
{
    // Only the caller's handle is cleared. The watermark stays, so the next page's beginWatermark
    // can use it again.
    if (renderHandle)
        *renderHandle = 0;
}

// ---- Channel -------------------------------------------------------------------------

StandInChannel::StandInChannel(const std::string& hostPath)
    : GOutputChannel(RWWString(std::u16string(hostPath.begin(), hostPath.end()))), path_(hostPath)
{
}

// path_ stays empty for a sink, so failure messages from such a channel name no file.
StandInChannel::StandInChannel(std::shared_ptr<std::string> sink)
    : GOutputChannel(RWWString()), sink_(std::move(sink))
{
}

StandInChannel::~StandInChannel()
{
    // endJob flushes and closes an owned file and clears file_. The fclose below is left for a
    // file that was opened while no job came to be open, as when the base's startJob refuses.
    if (isJobOpen())
        (void)endJob();
    if (ownsFile_ && file_)
        std::fclose(file_);
}

std::uint16_t StandInChannel::startJob(const RWWString& name, std::int32_t wrap)
{
    if (jobState() != idle)
        return 1;
    // Opened on the first job only; a file_ still held, such as stdout after an earlier job, is
    // used again.
    if (!sink_ && !file_) {
        if (path_ == "-") {
            // ownsFile_ stays false here, so stdout is flushed at the end of a job but never
            // closed by the channel.
            file_ = stdout;
        } else if (const int fd = qvplatform::outputDescriptor(path_); fd >= 0) {
            // A descriptor of the process, written as it stands (a file
            // opened for appending appends).
            const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            // The stream gets a duplicate of the descriptor, so fclose later closes the copy and
            // leaves the process's own descriptor open.
            file_ = own >= 0 ? ::fdopen(own, "wb") : nullptr;
            if (!file_ && own >= 0)
                ::close(own);
            ownsFile_ = file_ != nullptr;
            if (!file_)
                fail("cannot create the output file ", errno);
        } else {
            file_ = std::fopen(path_.c_str(), "wb");
            ownsFile_ = file_ != nullptr;
            if (!file_)
                fail("cannot create the output file ", errno);
        }
        if (!file_)
            return 1;
    }
    return GOutputChannel::startJob(name, wrap);
}

std::uint16_t StandInChannel::write(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t& written)
{
    // Cleared before the checks, so each early return reports nothing written.
    written = 0;
    if (!isJobOpen())
        return 1;
    // Tested before the pointer, so an empty write succeeds even with null bytes.
    if (length == 0)
        return 0;
    if (!bytes)
        return 1;
    // Writes what the budget still allows. With 10 left and a length of 25, take is 10, written
    // becomes 10, the budget drops to 0 and the call returns 1; the next non-empty write takes 0
    // and fails again.
    const auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, budget_));
    if (take > 0) {
        if (sink_)
            sink_->append(reinterpret_cast<const char*>(bytes), take);
        else if (!file_ || std::fwrite(bytes, 1, take, file_) != take) {
            fail("cannot write the output file ", errno);
            return 1;
        }
        written = take;
        addToByteCount(take);
        // UINT64_MAX means no limit and must not be counted down, or it would turn into an
        // ordinary budget.
        if (budget_ != UINT64_MAX)
            budget_ -= take;
    }
    if (take != length) {
        // The budget stands for a full disk.
        fail(sink_ ? "cannot keep the trace" : "cannot write the output file ", ENOSPC);
        return 1;
    }
    return 0;
}

std::uint16_t StandInChannel::endJob()
{
    if (!isJobOpen())
        return 1;
    std::uint16_t result = GOutputChannel::endJob();
    // Buffered bytes may meet their first write error only here, so a failed flush fails the job
    // even if the base ended it well.
    if (file_ && std::fflush(file_) != 0) {
        fail("cannot write the output file ", errno);
        result = 1;
    }
    // Closing can report a late error too. The stream is gone whether or not fclose succeeds, so
    // the fields are cleared either way and the destructor cannot close it twice.
    if (ownsFile_ && file_) {
        if (std::fclose(file_) != 0) {
            fail("cannot write the output file ", errno);
            result = 1;
        }
        ownsFile_ = false;
        file_ = nullptr;
    }
    return result != 0 ? 1 : 0;
}

void StandInChannel::fail(const char* what, int error)
{
    // The first failure is kept, since later ones usually follow from it. A full budget on out.prn
    // reads "cannot write the output file out.prn: " plus the system's text for ENOSPC; error 0
    // adds no reason.
    if (failure_ && failure_->empty())
        *failure_ = what + path_ + (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
}

std::uint16_t StandInChannel::abort()
{
    // Results are ignored because the job is being given up; the bytes already written stay in the
    // file.
    if (file_)
        std::fflush(file_);
    if (ownsFile_ && file_) {
        std::fclose(file_);
        ownsFile_ = false;
        file_ = nullptr;
    }
    markAborted();
    return 0;
}

// ---- Platform ------------------------------------------------------------------------

namespace {

std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // The cast comes before the shift because char may be signed: byte E9 must index digits 14
        // and 9, not a negative position.
        out.push_back(digits[static_cast<std::uint8_t>(c) >> 4]);
        out.push_back(digits[static_cast<std::uint8_t>(c) & 15]);
    }
    return out;
}

bool unhex(const std::string& text, std::string& out)
{
    // Accepts what hex writes: an even number of lower-case digits. "4a" gives 4 * 16 + 10 = 74,
    // and empty text gives empty bytes. On failure out may hold the bytes decoded so far.
    if (text.size() % 2 != 0)
        return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int v = 0;
        for (std::size_t k = i; k < i + 2; ++k) {
            const char c = text[k];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0)
                return false;
            v = v * 16 + d;
        }
        out.push_back(static_cast<char>(v));
    }
    return true;
}

} // namespace

// Names compare without regard to ASCII case, as the platform's do.
std::string printerValueKey(const RWWString& name)
{
    std::string out;
    for (char16_t c : name.view()) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        // Each UTF-16 unit becomes two bytes, high byte first, whatever the machine's order: "A"
        // is folded to "a" and gives 00 61.
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

namespace {

PrinterValues readValues(const std::string& path)
{
    // A regular file only: a FIFO in its place is never waited on, nor a
    // link followed; such a file holds no values (and is replaced by the
    // next value stored).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            // A read interrupted by a signal is tried again instead of being taken for the end of
            // the file.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            text.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return parsePrinterValues(text);
}

} // namespace

// Reads the lines formatPrinterValues writes. A line with an unknown kind or bad hex is skipped
// without losing the others, and a later line for the same name replaces an earlier one.
PrinterValues parsePrinterValues(std::string_view text)
{
    PrinterValues values;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind, name, value, rawName, rawValue;
        if (!(fields >> kind >> name) || kind.size() != 1 ||
            std::string("dsb").find(kind[0]) == std::string::npos)
            continue;
        // The result is not checked: an empty value is written as nothing after the last space,
        // and must come back as an empty string.
        fields >> value;
        if (!unhex(name, rawName) || !unhex(value, rawValue))
            continue;
        values[rawName] = {kind[0], rawValue};
    }
    return values;
}

// Hex keeps spaces and line breaks inside names and values from splitting a line. On a
// little-endian machine the dword 5 named "A" becomes "d 0061 05000000".
std::string formatPrinterValues(const PrinterValues& values)
{
    std::string out;
    for (const auto& [name, value] : values)
        out += std::string(1, value.first) + ' ' + hex(name) + ' ' + hex(value.second) + '\n';
    return out;
}

// The platform's own folder carries the program's name ("qvjob-XXXXXX").
StandInPlatformFactory::StandInPlatformFactory(const std::string& stateDirectory)
    : StandInPlatform(makeFolder(program_invocation_short_name)), state_(stateDirectory)
{
    // The reason of the step that failed: the library's own walk reports a
    // read-only disk as a missing folder.
    const int error = qvplatform::makeFolders(state_);
    usable_ = error == 0;
    if (!usable_)
        stateProblem_ = std::strerror(error);
    // A folder that could not be made is not handed on; storeValue then refuses to write to the
    // file and stateProblem_ keeps the reason.
    if (usable_)
        setDriverHostDirectory(state_);
    // Spooled pages and font states are this process's alone: held in
    // memory while open, each written and read in one pass.
    privateTemp_ = tempHostDirectory();
    RWFile::addPrivateDirectory(privateTemp_);
}

StandInPlatformFactory::~StandInPlatformFactory()
{
    RWFile::removePrivateDirectory(privateTemp_);
}

std::string StandInPlatformFactory::defaultStateDirectory()
{
    return qvstate::defaultStateDirectory();
}

RWWString StandInPlatformFactory::dataFilePath(GDriverInstance* instance)
{
    // The cast also gives null for a null instance, which then takes the base's path like a
    // session of another class.
    if (auto* session = dynamic_cast<StandInRenderSession*>(instance);
        session && session->dataFile().length() != 0)
        return session->dataFile();
    return StandInPlatform::dataFilePath(instance);
}

GOutputChannel* StandInPlatformFactory::createOutputChannel(GRenderSession* session,
                                                            const RWWString& outputName, std::uint32_t flags)
{
    if (auto* own = dynamic_cast<StandInRenderSession*>(session))
        return own->makeChannel(outputName);
    return StandInPlatform::createOutputChannel(session, outputName, flags);
}

GGlyphRasterizer* StandInPlatformFactory::createGlyphCache()
{
    return new StandInGlyphRasterizer;
}

GFontGlyphSource* StandInPlatformFactory::createFontGlyphSource()
{
    // Made with the default point size of 10, so its advance is 10 * 3 / 5 = 6.
    return new StandInGlyphSource;
}

std::string StandInPlatformFactory::valuesPath() const
{
    return state_ + "/printer-values";
}

// Returns false and leaves out untouched when the name is not stored. Reading the file on each
// call lets values stored by another process be seen.
bool StandInPlatformFactory::loadValue(GDriverInstance* instance, const RWWString& name, Value& out)
{
    std::lock_guard guard(valuesMutex_);
    auto* session = dynamic_cast<StandInRenderSession*>(instance);
    const PrinterValues values =
        session && session->hasOwnValues() ? session->ownValues() : readValues(valuesPath());
    const auto it = values.find(printerValueKey(name));
    if (it == values.end())
        return false;
    out.kind = it->second.first;
    out.bytes = it->second.second;
    return true;
}

int StandInPlatformFactory::storeValue(GDriverInstance* instance, const RWWString& name, const Value& value)
{
    std::lock_guard guard(valuesMutex_);
    // A printer's own values stay with the session: the job never writes
    // back to its printer.
    if (auto* session = dynamic_cast<StandInRenderSession*>(instance); session && session->hasOwnValues()) {
        session->ownValues()[printerValueKey(name)] = {value.kind, value.bytes};
        return 1;
    }
    // Checked after the session's own values, which need no state directory.
    if (!usable_)
        return 0;
    // The file is replaced as a whole, so the other names must be read in first; the lock spans
    // reading and renaming so that two threads using this factory cannot drop each other's value.
    PrinterValues values = readValues(valuesPath());
    values[printerValueKey(name)] = {value.kind, value.bytes};
    // Written beside and renamed over, so a failed write loses nothing stored before.
    const std::string temporary = valuesPath() + ".new." + std::to_string(::getpid());
    {
        // The inner block closes the stream before the rename. The process id in the name keeps
        // two processes from writing the same temporary file.
        std::ofstream out(temporary, std::ios::trunc | std::ios::binary);
        out << formatPrinterValues(values);
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return 0;
        }
    }
    if (std::rename(temporary.c_str(), valuesPath().c_str()) != 0) {
        std::remove(temporary.c_str());
        return 0;
    }
    return 1;
}

int StandInPlatformFactory::setPrinterDword(GDriverInstance* instance, const RWWString& name, std::uint32_t value)
{
    // The four bytes are kept in the machine's own order, and printerDword copies them back the
    // same way.
    Value v{'d', std::string(4, '\0')};
    std::memcpy(v.bytes.data(), &value, 4);
    return storeValue(instance, name, v);
}

int StandInPlatformFactory::setPrinterString(GDriverInstance* instance, const RWWString& name, const RWWString& value)
{
    // length() counts UTF-16 units, so the bytes are twice that: "abc" is stored as 6.
    Value v{'s', std::string(reinterpret_cast<const char*>(value.data()), value.length() * 2)};
    return storeValue(instance, name, v);
}

int StandInPlatformFactory::setPrinterBinary(GDriverInstance* instance, const RWWString& name, const void* data,
                                             std::uint32_t size)
{
    // Null with size 0 is accepted and stores an empty value.
    if (!data && size != 0)
        return 0;
    Value v{'b', size ? std::string(static_cast<const char*>(data), size) : std::string()};
    return storeValue(instance, name, v);
}

std::uint32_t StandInPlatformFactory::printerDword(GDriverInstance* instance, const RWWString& name,
                                                   std::uint32_t defaultValue)
{
    Value v;
    // A value of another kind or size counts as absent, so a string is never read as a number.
    if (!loadValue(instance, name, v) || v.kind != 'd' || v.bytes.size() != 4)
        return defaultValue;
    std::uint32_t out = 0;
    std::memcpy(&out, v.bytes.data(), 4);
    return out;
}

RWWString StandInPlatformFactory::printerString(GDriverInstance* instance, const RWWString& name,
                                                const RWWString& defaultValue)
{
    Value v;
    // An odd byte count cannot be whole UTF-16 units and gives the default.
    if (!loadValue(instance, name, v) || v.kind != 's' || v.bytes.size() % 2 != 0)
        return defaultValue;
    std::u16string text(v.bytes.size() / 2, u'\0');
    std::memcpy(text.data(), v.bytes.data(), v.bytes.size());
    return RWWString(std::move(text));
}

int StandInPlatformFactory::printerBinary(GDriverInstance* instance, const RWWString& name, void* buffer,
                                          std::uint32_t size, std::uint32_t& sizeOut)
{
    Value v;
    if (!loadValue(instance, name, v) || v.kind != 'b')
        return 0;
    const auto stored = static_cast<std::uint32_t>(v.bytes.size());
    // A null buffer or size 0 asks for the size and succeeds; a buffer too small fails but still
    // reports one. With 10 bytes stored, size 0 returns 1 and size 4 returns 0, both with
    // binarySizeBound(10) in sizeOut. A missing value leaves sizeOut as it was.
    if (!buffer || size == 0 || size < stored) {
        sizeOut = binarySizeBound(stored);
        return !buffer || size == 0 ? 1 : 0;
    }
    if (stored)
        std::memcpy(buffer, v.bytes.data(), stored);
    sizeOut = stored;
    return 1;
}

} // namespace renderer
