// The spooler calls over the files of SpoolerState.h. Forms, printer.ini, a
// printer's DEVMODE and its data are kept parsed while their files stay as
// read.
#include "winshim/spooler.h"

#include "KernelObject.h"
#include "ModuleResolver.h"
#include "PathMapper.h"
#include "RWByteOrder.h"
#include "SpoolerState.h"
#include "StateStore.h"
#include "ValueFile.h"
#include "WinText.h"
#include "winshim/control.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include <unistd.h>

namespace winshim {
namespace {

constexpr const char* publicPartKept =
    "its driver's part does not fit the file; its public part (paper, orientation, copies) is kept, the driver's "
    "settings are the printer's defaults";

class PrinterHandle : public KernelObject {
public:
    PrinterHandle(std::string folder, ACCESS_MASK access) : folder(std::move(folder)), access(access) {}
    const std::string folder;
    const ACCESS_MASK access;
};

// Folder of a printer: its folded name, with anything but letters,
// digits, blank, '-' and '_' escaped, so no name can reach outside.
std::string printerFolder(std::u16string_view name)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out = statePath("spool/printers") + "/";
    for (unsigned char c : toUtf8(fold(name))) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

std::shared_ptr<const PrinterRecord> printerIni(const std::string& folder);
std::optional<std::string> storedDevMode(const std::string& folder);
std::vector<FormRecord> readForms(const std::string& path, const FileStamp& stamp);
bool dropCutLine(std::string_view& body);
// What was found of a damaged state file: its bytes as read (a copy is
// kept beside it), or why it was refused whole (it is moved aside).
struct Found {
    const std::string* bytes = nullptr;
    std::string refusal;
};
Found asRead(const std::string& bytes)
{
    return {&bytes, {}};
}
Found refused(std::string why)
{
    return {nullptr, std::move(why)};
}
void reportDamage(const std::string& path, const FileStamp& stamp, const Found& found, const std::string& kept,
                  std::string_view subject = {});
std::string linesLeftOut(std::size_t lines);

// The printer with its stored DEVMODE, a copy of its own.
std::optional<PrinterRecord> loadPrinter(const std::string& folder)
{
    const auto ini = printerIni(folder);
    if (!ini)
        return std::nullopt;
    std::optional<PrinterRecord> p(*ini);
    if (const auto dm = storedDevMode(folder); dm && dm->size() <= kDevModeLimit) {
        if (auto accepted = acceptDevMode(reinterpret_cast<const BYTE*>(dm->data()), dm->size()))
            p->devMode = std::move(*accepted);
    }
    return p;
}

std::string formsPath()
{
    return statePath("spool/forms.txt");
}

std::shared_ptr<PrinterHandle> printerOf(HANDLE h)
{
    return objectAs<PrinterHandle>(h);
}

std::mutex formsMutex;
// The form list changed inside a StateHold, not yet written; guarded by
// formsMutex.
std::shared_ptr<const std::vector<FormRecord>> pendingForms;
thread_local int holdDepth = 0;
// The outermost held StateHold of this thread (0: none). Numbers are never
// reused, so a cache entry checked in one hold is not trusted in another.
thread_local std::uint64_t currentHold = 0;
std::atomic<std::uint64_t> holdNumbers{0};

// Every DEVMODE merge, validation and form lookup enumerates the forms, so
// the last list read is kept while its file's stamp stays the same (writes
// rename a new file in, which changes the stamp).
std::shared_ptr<const std::vector<FormRecord>> sharedForms()
{
    std::mutex& mutex = formsMutex;
    static std::string cachedPath;
    static FileStamp cachedStamp;
    static std::shared_ptr<const std::vector<FormRecord>> cached;
    // Paths of files asked about on every call are built in the thread's
    // own room: the string was most of the allocations of a cached answer.
    std::string own;
    std::string& path = pathRoom<1>(own);
    statePathInto(path, "spool/forms.txt");
    const FileStamp before = stampOf(path);
    {
        std::lock_guard hold(mutex);
        // Only the holding thread sees what its hold has not written.
        if (pendingForms && holdDepth > 0)
            return pendingForms;
        if (cached && path == cachedPath && before == cachedStamp)
            return cached;
    }
    auto forms = std::make_shared<const std::vector<FormRecord>>(readForms(path, before));
    if (stampOf(path) == before) {
        std::lock_guard hold(mutex);
        cachedPath = path;
        cachedStamp = before;
        cached = forms;
    }
    return forms;
}

std::vector<FormRecord> loadForms()
{
    return *sharedForms();
}

// Writes the form list; inside a StateHold the write waits for the commit.
// Under a held StateLock.
bool storeForms(std::vector<FormRecord> forms)
{
    if (holdDepth > 0) {
        auto kept = std::make_shared<const std::vector<FormRecord>>(std::move(forms));
        std::lock_guard hold(formsMutex);
        pendingForms = std::move(kept);
        return true;
    }
    return writeStateFile(formsPath(), formatForms(forms));
}

struct CachedIni {
    FileStamp stamp;
    std::shared_ptr<const PrinterRecord> printer;
    std::uint64_t checkedInHold = 0; ///< the hold whose lock has been held since the stamp was checked
};

std::mutex iniMutex;

std::map<std::string, CachedIni>& iniCache()
{
    static std::map<std::string, CachedIni> cache;
    return cache;
}

// Every printer-data call first checks its printer, so a printer's parsed
// printer.ini is kept, and shared rather than copied, while the file's
// stamp stays the same. Our own writes drop the entry: a printer removed
// and added again at once may get the old file's inode, size and time.
// Within a held StateHold no other process changes the state, so the stamp
// is checked once a hold rather than at each of a binary value's chunks.
std::shared_ptr<const PrinterRecord> printerIni(const std::string& folder)
{
    {
        std::lock_guard hold(iniMutex);
        const auto it = iniCache().find(folder);
        if (it != iniCache().end() && checkedInCurrentHold(it->second.checkedInHold))
            return it->second.printer;
    }
    std::string own;
    std::string& path = pathRoom<2>(own);
    path.assign(folder).append("/printer.ini");
    const FileStamp before = stampOf(path);
    if (!before.exists)
        return nullptr;
    {
        std::lock_guard hold(iniMutex);
        const auto it = iniCache().find(folder);
        if (it != iniCache().end() && it->second.stamp == before) {
            it->second.checkedInHold = currentHold;
            return it->second.printer;
        }
    }
    const StateFileRead read = readStateFileChecked(path, 1u << 20);
    const std::optional<std::string>& ini = read.bytes;
    if (!ini) {
        if (!read.refusal.empty())
            reportDamage(path, before, refused(read.refusal),
                         "the printer is not found until it is added again");
        return nullptr;
    }
    std::string_view body = *ini;
    std::size_t unread = dropCutLine(body) ? 1 : 0;
    std::size_t garbled = 0;
    auto parsed = parsePrinterIni(body, &garbled);
    unread += garbled;
    if (!parsed)
        reportDamage(path, before, asRead(*ini),
                     "it names no printer: nothing of it reads, and the printer is not found until it is added again");
    else if (unread != 0)
        reportDamage(path, before, asRead(*ini), linesLeftOut(unread) + "; the printer's values that read are kept");
    if (!parsed)
        return nullptr;
    auto p = std::make_shared<const PrinterRecord>(std::move(*parsed));
    if (stampOf(path) == before) {
        std::lock_guard hold(iniMutex);
        if (iniCache().size() >= 16)
            iniCache().clear();
        iniCache()[folder] = {before, p, currentHold};
    }
    return p;
}

void forgetPrinterIni(const std::string& folder)
{
    std::lock_guard hold(iniMutex);
    iniCache().erase(folder);
}

bool writePrinterIni(const std::string& folder, const PrinterRecord& p)
{
    const bool written = writeStateFile(folder + "/printer.ini", formatPrinterIni(p));
    forgetPrinterIni(folder);
    return written;
}

// ---- Damaged state files ----------------------------------------------------
// A printer's data or DEVMODE that does not read whole is never put back
// with defaults in silence: what reads is kept, the file as found is kept
// beside it under a name that says so, and standard error says which file
// it was and what was kept. A file refused whole (a link, a FIFO, one too
// large or unreadable) is moved aside under that name, so nothing written
// in its place later replaces it.

std::mutex damageMutex;

// Keeps `bytes` beside `path`; answers the copy's name, or empty when it
// could not be written (a copy is not the user's change: not recorded).
std::string keepDamaged(const std::string& path, const std::string& bytes)
{
    const std::string name = damagedName(path, &bytes);
    if (name.empty() || holdsBytes(name, bytes))
        return name;
    return writeStateFile(name, bytes, RecordFailure::no) ? name : std::string();
}

// What was told of which version of a file (and `subject`, a value of
// it): each is told once. Under damageMutex.
struct Told {
    std::string path;
    FileStamp stamp;
    std::string subject;
};
std::vector<Told>& toldList()
{
    static std::vector<Told> told;
    return told;
}

bool toldBefore(const std::string& path, const FileStamp& stamp, std::string_view subject)
{
    return std::any_of(toldList().begin(), toldList().end(), [&](const Told& t) {
        return t.path == path && t.stamp == stamp && t.subject == subject;
    });
}

// Says once per version of the file (and per `subject`, a value of it)
// what was found and kept; the file as found is kept beside it.
void reportDamage(const std::string& path, const FileStamp& stamp, const Found& found, const std::string& kept,
                  std::string_view subject)
{
    // The copy is a state file like any other: written under the lock,
    // which printer.ini and the forms are read without. Taken first, as
    // every caller under the lock has it.
    const StateLock lock;
    std::lock_guard guard(damageMutex);
    if (toldBefore(path, stamp, subject))
        return;
    if (toldList().size() >= 64)
        toldList().clear();
    toldList().push_back({path, stamp, std::string(subject)});
    std::string message = std::string(program_invocation_short_name) + ": " + path + " is damaged: ";
    if (found.bytes) {
        const std::string copy = keepDamaged(path, *found.bytes);
        message += kept + (copy.empty() ? "; the damaged file could not be kept beside it"
                                        : "; the file as found is kept as " + copy);
    } else {
        std::string moved;
        const std::string why = moveAside(path, stamp, moved);
        message += "it cannot be read (" + found.refusal + "): " + kept +
                   (why.empty() ? "; the file as found is moved to " + moved
                                : "; the file is left as it is (" + why + ")");
    }
    message += "\n";
    static_cast<void>(::write(STDERR_FILENO, message.data(), message.size()));
}

std::string linesLeftOut(std::size_t lines)
{
    return std::to_string(lines) + (lines == 1 ? " line does not read and is left out" : " lines do not read and are left out");
}

// Drops a last line without its line end (a file cut short); answers
// whether there was one.
bool dropCutLine(std::string_view& body)
{
    if (body.empty() || body.back() == '\n')
        return false;
    body = body.substr(0, body.rfind('\n') + 1); // npos + 1: all of it
    return true;
}

// A printer's data.txt as read: every line that reads is kept. A last line
// without its line end was cut short and is left out too. The file is never
// written empty (a printer without data has none), so an empty one lost
// what it held.
ValueFile readPrinterData(const std::string& path, const FileStamp& stamp)
{
    const StateFileRead read = readStateFileChecked(path);
    const std::optional<std::string>& text = read.bytes;
    if (!text) {
        if (!read.refusal.empty())
            reportDamage(path, stamp, refused(read.refusal), "no value of it is kept");
        return {};
    }
    if (text->empty()) {
        reportDamage(path, stamp, asRead(*text), "it is empty: no value of it is kept");
        return {};
    }
    std::string_view body = *text;
    const bool cut = dropCutLine(body);
    ValueFile file = ValueFile::parse(body);
    const std::size_t lost = file.skipped() + (cut ? 1 : 0);
    if (lost != 0)
        reportDamage(path, stamp, asRead(*text),
                     linesLeftOut(lost) + "; the " + std::to_string(file.values().size()) +
                         " values that read are kept");
    return file;
}

// The form list as read. Lines that do not read are left out; a list
// missing built-in forms lost them to damage, and gets them back (they are
// never the user's to delete), ahead of the custom forms that read.
std::vector<FormRecord> readForms(const std::string& path, const FileStamp& stamp)
{
    const StateFileRead read = readStateFileChecked(path);
    const std::optional<std::string>& text = read.bytes;
    if (!text) {
        if (!read.refusal.empty())
            reportDamage(path, stamp, refused(read.refusal), "the built-in forms are used");
        return builtInForms();
    }
    std::string_view body = *text;
    const bool cut = dropCutLine(body);
    std::size_t unread = 0;
    std::vector<FormRecord> forms = parseForms(body, &unread);
    unread += cut ? 1 : 0;
    std::vector<FormRecord> builtIn = builtInForms();
    const bool builtInLost = std::any_of(builtIn.begin(), builtIn.end(), [&](const FormRecord& b) {
        return std::none_of(forms.begin(), forms.end(), [&](const FormRecord& f) { return equalNoCase(f.name, b.name); });
    });
    if (unread == 0 && !builtInLost)
        return forms;
    std::size_t custom = 0;
    for (FormRecord& f : forms) {
        if (f.flags == FORM_BUILTIN)
            continue;
        if (std::none_of(builtIn.begin(), builtIn.end(), [&](const FormRecord& b) { return equalNoCase(f.name, b.name); })) {
            builtIn.push_back(std::move(f));
            ++custom;
        }
    }
    reportDamage(path, stamp, asRead(*text),
                 (unread != 0 ? linesLeftOut(unread) : std::string("built-in forms are missing")) +
                     "; the built-in forms are put back, and the " + std::to_string(custom) +
                     (custom == 1 ? " custom form that reads is" : " custom forms that read are") + " kept after them");
    return builtIn;
}

// A stored DEVMODE that does not read whole: its public part when that is
// there (the paper, orientation and copies it holds), else nothing (the
// printer's defaults). The bytes as they are when they read. The file is
// never written empty (no DEVMODE has no file), so an empty one lost it.
std::optional<std::string> salvageDevMode(const std::string& path, const FileStamp& stamp, StateFileRead read)
{
    std::optional<std::string>& bytes = read.bytes;
    if (!bytes) {
        if (!read.refusal.empty())
            reportDamage(path, stamp, refused(read.refusal), "the printer's default DEVMODE is used");
        return bytes;
    }
    const auto* raw = reinterpret_cast<const BYTE*>(bytes->data());
    if (bytes->empty()) {
        reportDamage(path, stamp, asRead(*bytes), "it is empty: the printer's default DEVMODE is used");
        return std::nullopt;
    }
    if (acceptedDevModeSize(raw, bytes->size()) != 0)
        return bytes;
    const std::size_t publicSize = bytes->size() >= 72 ? rwbytes::loadLe16(raw + 68) : 0;
    if (publicSize >= 72 && publicSize <= bytes->size() && publicSize <= kDevModeLimit) {
        reportDamage(path, stamp, asRead(*bytes), publicPartKept);
        std::string kept = bytes->substr(0, publicSize);
        kept[70] = kept[71] = '\0';
        return kept;
    }
    reportDamage(path, stamp, asRead(*bytes),
                 "its sizes do not fit the file; nothing of it reads: the printer's default DEVMODE is used");
    return std::nullopt;
}

// A printer's data kept parsed between calls: a binary value is stored as
// hundreds of chunks, and parsing the whole file again for each made a
// large value cost the square of its size. An entry is trusted while the
// state's change number and the file's stamp are those it was read or
// written with, so another process's change, or a hand edit, is seen.
// Used only under a held StateLock.
struct CachedData {
    std::uint64_t generation = 0;
    FileStamp stamp;
    ValueFile file;
    bool pending = false; ///< changed in a StateHold, not yet written
    std::uint64_t checkedInHold = 0; ///< the hold the stamp was last checked in
    /// The file as read, kept by the first change in a StateHold, so that
    /// a discarded change leaves the parsed file rather than a file to
    /// read and parse again.
    std::optional<ValueFile> before;
};

std::map<std::string, CachedData>& dataCache()
{
    static std::map<std::string, CachedData> cache;
    return cache;
}

std::string dataPath(const std::string& folder)
{
    return folder + "/data.txt";
}

// Writes a printer's data file; a printer without data has none (an empty
// file is damage). Under a held StateLock.
bool writePrinterData(const std::string& path, const ValueFile& file)
{
    const std::string text = file.format();
    if (!text.empty())
        return writeStateFile(path, text);
    if (!stampOf(path).exists)
        return true;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        noteStateWriteFailure(path, errno);
        return false;
    }
    noteStateChange();
    return true;
}

// The printer's data, parsed; to be called under `lock`.
ValueFile& printerDataOf(const StateLock& lock, const std::string& folder)
{
    auto& cache = dataCache();
    const auto it = cache.find(folder);
    if (it != cache.end() && it->second.pending)
        return it->second.file;
    // A binary value's chunks are read under one hold: checked once there.
    if (lock.held() && it != cache.end() && checkedInCurrentHold(it->second.checkedInHold) &&
        it->second.generation == stateGeneration())
        return it->second.file;
    std::string own;
    std::string& path = pathRoom<3>(own);
    path.assign(folder).append("/data.txt");
    const FileStamp stamp = stampOf(path);
    if (lock.held() && it != cache.end() && it->second.generation == stateGeneration() && it->second.stamp == stamp) {
        it->second.checkedInHold = currentHold;
        return it->second.file;
    }
    if (cache.size() >= 16)
        std::erase_if(cache, [](const auto& entry) { return !entry.second.pending; });
    CachedData& entry = cache[folder];
    entry.file = readPrinterData(path, stamp);
    entry.generation = stateGeneration();
    entry.stamp = stamp;
    entry.checkedInHold = currentHold;
    entry.before.reset();
    if (!lock.held())
        entry.generation = ~std::uint64_t{0} - 1; // never trusted again
    return entry.file;
}

// The printer's data, parsed, for a change to store with storePrinterData.
ValueFile& printerDataToChange(const StateLock& lock, const std::string& folder)
{
    ValueFile& file = printerDataOf(lock, folder);
    if (holdDepth > 0) {
        CachedData& entry = dataCache()[folder];
        if (!entry.pending && &entry.file == &file)
            entry.before = file;
    }
    return file;
}

// Writes the printer's data once, and keeps it as written; inside a
// StateHold the write waits for the commit.
bool storePrinterData(const std::string& folder, const ValueFile& file)
{
    auto& cache = dataCache();
    if (holdDepth > 0) {
        CachedData& entry = cache[folder];
        if (&entry.file != &file)
            entry.file = file;
        entry.pending = true;
        return true;
    }
    if (!writePrinterData(dataPath(folder), file)) {
        cache.erase(folder);
        return false;
    }
    CachedData& entry = cache[folder];
    if (&entry.file != &file)
        entry.file = file;
    entry.generation = stateGeneration();
    entry.stamp = stampOf(dataPath(folder));
    entry.checkedInHold = currentHold;
    entry.pending = false;
    entry.before.reset();
    return true;
}

// A printer's stored DEVMODE, kept and held back like its data: every
// GetPrinter read the file again, and every SetPrinter wrote it.
struct CachedDevMode {
    std::uint64_t generation = 0;
    FileStamp stamp;
    std::optional<std::string> bytes; ///< none stored
    bool pending = false;
};

std::map<std::string, CachedDevMode>& devModeCache()
{
    static std::map<std::string, CachedDevMode> cache;
    return cache;
}

std::string devModePath(const std::string& folder)
{
    return folder + "/devmode.bin";
}

// The stored DEVMODE's bytes as the file holds them (unchecked).
std::optional<std::string> storedDevMode(const std::string& folder)
{
    StateLock lock;
    auto& cache = devModeCache();
    auto it = cache.find(folder);
    if (it != cache.end() && it->second.pending)
        return it->second.bytes;
    std::string own;
    std::string& path = pathRoom<4>(own);
    path.assign(folder).append("/devmode.bin");
    const FileStamp stamp = stampOf(path);
    if (it != cache.end() && lock.held() && it->second.generation == stateGeneration() && it->second.stamp == stamp)
        return it->second.bytes;
    auto bytes = salvageDevMode(path, stamp, readStateFileChecked(path));
    if (!lock.held() || stampOf(path) != stamp)
        return bytes;
    if (cache.size() >= 16)
        std::erase_if(cache, [](const auto& entry) { return !entry.second.pending; });
    cache[folder] = {stateGeneration(), stamp, bytes, false};
    return bytes;
}

// Stores the DEVMODE (nothing: removes it); inside a StateHold the write
// waits for the commit. Under a held StateLock.
bool storeDevMode(const std::string& folder, std::optional<std::string> bytes)
{
    auto& cache = devModeCache();
    if (holdDepth > 0) {
        CachedDevMode& entry = cache[folder];
        entry.bytes = std::move(bytes);
        entry.pending = true;
        return true;
    }
    cache.erase(folder);
    const std::string path = devModePath(folder);
    if (!bytes) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (ec) {
            noteStateWriteFailure(path, ec.value());
            return false;
        }
        noteStateChange();
        return true;
    }
    return writeStateFile(path, *bytes);
}

// Writes the pending form list and every printer's pending DEVMODE and
// data; what fails to write is dropped.
bool commitPendingData()
{
    bool ok = true;
    std::shared_ptr<const std::vector<FormRecord>> forms;
    {
        std::lock_guard hold(formsMutex);
        forms = std::move(pendingForms);
        pendingForms.reset();
    }
    if (forms)
        ok = writeStateFile(formsPath(), formatForms(*forms));
    auto& devModes = devModeCache();
    for (auto it = devModes.begin(); it != devModes.end();) {
        if (!it->second.pending) {
            ++it;
            continue;
        }
        std::optional<std::string> bytes = std::move(it->second.bytes);
        const std::string folder = it->first;
        it = devModes.erase(it);
        const int depth = holdDepth;
        holdDepth = 0;
        ok = storeDevMode(folder, std::move(bytes)) && ok;
        holdDepth = depth;
    }
    auto& cache = dataCache();
    for (auto it = cache.begin(); it != cache.end();) {
        if (!it->second.pending) {
            ++it;
            continue;
        }
        const std::string path = dataPath(it->first);
        if (writePrinterData(path, it->second.file)) {
            it->second.pending = false;
            it->second.before.reset();
            it->second.generation = stateGeneration();
            it->second.stamp = stampOf(path);
            ++it;
        } else {
            ok = false;
            it = cache.erase(it);
        }
    }
    return ok;
}

BOOL fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

// The caller's buffer held the packed bytes, or FALSE with 122.
BOOL packedAnswer(DWORD needed, LPBYTE buffer, DWORD size)
{
    return buffer && size >= needed ? TRUE : fail(ERROR_INSUFFICIENT_BUFFER);
}

// What every form call checks first; 0 when the handle and level will do.
DWORD formCallError(HANDLE printer, DWORD level)
{
    return !printerOf(printer) ? ERROR_INVALID_HANDLE : level != 1 ? ERROR_INVALID_LEVEL : ERROR_SUCCESS;
}

// One printer record packed into the caller's buffer: FALSE with 122 and
// the size when it does not fit. The record is packed from where it is
// kept, not copied: drivers ask for it on every DEVMODE they make.
template <class Pack>
BOOL answerPrinterLevel(HANDLE printer, DWORD level, DWORD supported, LPBYTE buffer, DWORD size, LPDWORD needed,
                        Pack packer)
{
    const auto h = printerOf(printer);
    if (!h)
        return fail(ERROR_INVALID_HANDLE);
    if (level != supported)
        return fail(ERROR_INVALID_LEVEL);
    if (!needed)
        return fail(ERROR_INVALID_PARAMETER);
    const auto ini = printerIni(h->folder);
    if (!ini)
        return fail(ERROR_INVALID_PRINTER_NAME);
    *needed = packer(h->folder, *ini, buffer, size);
    return packedAnswer(*needed, buffer, size);
}

std::optional<std::size_t> formIndex(const std::vector<FormRecord>& forms, std::u16string_view name)
{
    for (std::size_t i = 0; i < forms.size(); ++i)
        if (equalNoCase(forms[i].name, name))
            return i;
    return std::nullopt;
}

std::optional<FormRecord> formFromCaller(LPBYTE info)
{
    if (!info)
        return std::nullopt;
    FORM_INFO_1W f;
    std::memcpy(&f, info, sizeof f);
    FormRecord r{f.Flags, std::u16string(wideView(f.pName)), f.Size, f.ImageableArea};
    return formAcceptable(r) && r.flags != FORM_BUILTIN ? std::optional<FormRecord>(r) : std::nullopt;
}

} // namespace

std::uint64_t currentStateHold() noexcept
{
    return currentHold;
}

namespace {

// Rooms for a thread's nested holds: every stored-value read takes a hold,
// and a heap allocation for each was a good part of a small read's cost.
struct HoldRooms {
    static constexpr std::size_t count = 8;
    static constexpr std::size_t size = 16;
    alignas(std::max_align_t) unsigned char room[count][size];
    unsigned used = 0; ///< a bit a room
};

thread_local HoldRooms holdRooms;

} // namespace

struct StateHold::Impl {
    StateLock lock;
    HoldRooms* rooms = nullptr; ///< whose room this is; none: on the heap
};

StateHold::StateHold() : impl_(nullptr)
{
    static_assert(sizeof(Impl) <= HoldRooms::size && alignof(Impl) <= alignof(std::max_align_t));
    HoldRooms& rooms = holdRooms;
    for (std::size_t i = 0; i < HoldRooms::count && !impl_; ++i) {
        if (rooms.used & (1u << i))
            continue;
        impl_ = new (rooms.room[i]) Impl;
        impl_->rooms = &rooms;
        rooms.used |= 1u << i;
    }
    if (!impl_)
        impl_ = new Impl;
    if (holdDepth == 0 && impl_->lock.held())
        currentHold = ++holdNumbers;
    ++holdDepth;
}

StateHold::~StateHold()
{
    if (holdDepth == 1) {
        static_cast<void>(commit());
        currentHold = 0;
    }
    --holdDepth;
    if (HoldRooms* rooms = impl_->rooms) {
        const auto at = static_cast<std::size_t>(reinterpret_cast<unsigned char*>(impl_) - rooms->room[0]) /
                        HoldRooms::size;
        impl_->~Impl();
        rooms->used &= ~(1u << at);
    } else {
        delete impl_;
    }
}

bool StateHold::held() const noexcept
{
    return impl_->lock.held();
}

void StateHold::discard()
{
    auto& data = dataCache();
    for (auto it = data.begin(); it != data.end();) {
        CachedData& entry = it->second;
        if (!entry.pending) {
            ++it;
        } else if (entry.before) {
            // Still trusted only while the file stays as it was read.
            entry.file = std::move(*entry.before);
            entry.before.reset();
            entry.pending = false;
            ++it;
        } else {
            it = data.erase(it);
        }
    }
    std::erase_if(devModeCache(), [](const auto& entry) { return entry.second.pending; });
    std::lock_guard hold(formsMutex);
    pendingForms.reset();
}

bool StateHold::commit()
{
    // An inner hold's commit leaves the writing to the outermost one.
    return holdDepth > 1 || commitPendingData();
}

bool addPrinter(const PrinterSetup& s)
{
    if (s.name.empty())
        return false;
    PrinterRecord p;
    p.name = s.name;
    p.serverName = s.serverName;
    p.driverName = s.driverName;
    p.portName = s.portName;
    p.dataFile = s.dataFile;
    p.driverFile = s.driverFile;
    p.configFile = s.configFile;
    p.userIsAdmin = s.userIsAdmin;
    p.userCanWriteData = s.userCanWriteData;
    p.openFails = s.openFails;
    StateLock lock;
    const std::string folder = printerFolder(s.name);
    // What the printer's users set on it is not the installer's to reset;
    // a printer added again as it was is then left as it is.
    if (const auto had = printerIni(folder)) {
        p.shareName = had->shareName;
        p.comment = had->comment;
        p.location = had->location;
        p.attributes = had->attributes;
    }
    return writePrinterIni(folder, p);
}

std::string printerDirectory(std::u16string_view name)
{
    return printerFolder(name);
}

bool removePrinter(std::u16string_view name)
{
    StateLock lock;
    if (!lock.held())
        return false;
    std::error_code ec;
    const std::string folder = printerFolder(name);
    dataCache().erase(folder);
    devModeCache().erase(folder);
    const bool removed = std::filesystem::remove_all(folder, ec) > 0 && !ec;
    forgetPrinterIni(folder);
    noteStateChange();
    return removed;
}

bool setPrinterDevMode(std::u16string_view name, const std::vector<BYTE>& devMode)
{
    StateLock lock;
    const std::string folder = printerFolder(name);
    if (!lock.held() || !printerIni(folder))
        return false;
    if (devMode.empty())
        return storeDevMode(folder, std::nullopt);
    return storeDevMode(folder, std::string(reinterpret_cast<const char*>(devMode.data()), devMode.size()));
}

std::vector<BYTE> printerDevMode(std::u16string_view name)
{
    StateLock lock;
    const std::string folder = printerFolder(name);
    if (!printerIni(folder))
        return {};
    const std::string bytes = storedDevMode(folder).value_or("");
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

bool setPrinterData(std::u16string_view printer, std::u16string_view name, const StoredValue& value)
{
    StateLock lock;
    const std::string folder = printerFolder(printer);
    if (!printerIni(folder) || value.bytes.size() > kValueLimit)
        return false;
    ValueFile& file = printerDataToChange(lock, folder);
    if (value.type == 0 && value.bytes.empty())
        static_cast<void>(file.remove(u"", name));
    else
        file.set({u"", std::u16string(name), value.type, value.bytes});
    return storePrinterData(folder, file);
}

std::optional<StoredValue> printerData(std::u16string_view printer, std::u16string_view name)
{
    StateLock lock;
    const std::string folder = printerFolder(printer);
    if (!printerIni(folder))
        return std::nullopt;
    const ValueEntry* e = printerDataOf(lock, folder).find(u"", name);
    if (!e)
        return std::nullopt;
    return StoredValue{e->type, e->bytes};
}

} // namespace winshim

using namespace winshim;

BOOL OpenPrinterW(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults)
{
    if (!printer)
        return fail(ERROR_INVALID_PARAMETER);
    *printer = nullptr;
    if (wideView(name).empty())
        return fail(ERROR_INVALID_PRINTER_NAME);
    const std::string folder = printerFolder(wideView(name));
    const auto p = printerIni(folder);
    if (!p)
        return fail(ERROR_INVALID_PRINTER_NAME);
    ACCESS_MASK access = defaults && defaults->DesiredAccess ? defaults->DesiredAccess : PRINTER_ACCESS_USE;
    if (p->openFails || ((access & ~ACCESS_MASK(PRINTER_ACCESS_USE)) != 0 && !p->userIsAdmin))
        return fail(ERROR_ACCESS_DENIED);
    *printer = registerObject(std::make_unique<PrinterHandle>(folder, access));
    return TRUE;
}

BOOL ClosePrinter(HANDLE printer)
{
    if (!printerOf(printer) || !closeObject(printer))
        return fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    // The stored DEVMODE as loadPrinter takes it.
    const auto pack = [](const std::string& folder, const PrinterRecord& p, BYTE* out, DWORD room) {
        const auto dm = storedDevMode(folder);
        const auto* bytes = dm ? reinterpret_cast<const BYTE*>(dm->data()) : nullptr;
        const std::size_t kept = dm && dm->size() <= kDevModeLimit ? acceptedDevModeSize(bytes, dm->size()) : 0;
        if (kept == 0)
            return packPrinterInfo2(p, out, room);
        return packPrinterInfo2(p, std::span<const BYTE>(bytes, kept), out, room);
    };
    return answerPrinterLevel(printer, level, 2, buffer, size, needed, pack);
}

BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command)
{
    const auto h = printerOf(printer);
    if (!h)
        return fail(ERROR_INVALID_HANDLE);
    if (level != 2)
        return fail(ERROR_INVALID_LEVEL);
    if (!info || command != 0)
        return fail(ERROR_INVALID_PARAMETER);
    if ((h->access & PRINTER_ACCESS_ADMINISTER) == 0)
        return fail(ERROR_ACCESS_DENIED);
    PRINTER_INFO_2W pi;
    std::memcpy(&pi, info, sizeof pi);
    std::optional<std::vector<BYTE>> devMode;
    if (pi.pDevMode) {
        const auto* raw = reinterpret_cast<const BYTE*>(pi.pDevMode);
        const std::size_t total = std::size_t(pi.pDevMode->dmSize) + pi.pDevMode->dmDriverExtra;
        devMode = acceptDevMode(raw, total);
        if (!devMode)
            return fail(ERROR_INVALID_PARAMETER);
    }
    StateLock lock;
    auto p = loadPrinter(h->folder);
    if (!p)
        return fail(ERROR_INVALID_PRINTER_NAME);
    // A call that hands over only a DEVMODE leaves printer.ini as it is.
    const bool same = (!pi.pComment || p->comment == wideView(pi.pComment)) &&
                      (!pi.pLocation || p->location == wideView(pi.pLocation));
    if (pi.pComment)
        p->comment = wideView(pi.pComment);
    if (pi.pLocation)
        p->location = wideView(pi.pLocation);
    bool ok = same || writePrinterIni(h->folder, *p);
    if (ok && devMode)
        ok = storeDevMode(h->folder, std::string(reinterpret_cast<const char*>(devMode->data()), devMode->size()));
    return ok ? TRUE : fail(ERROR_ACCESS_DENIED);
}

DWORD GetPrinterDataW(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed)
{
    const auto h = printerOf(printer);
    if (!h)
        return ERROR_INVALID_HANDLE;
    if (!needed)
        return ERROR_INVALID_PARAMETER;
    StateLock lock;
    const ValueEntry* e = printerDataOf(lock, h->folder).find(u"", wideView(name));
    if (!e)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = e->type;
    *needed = static_cast<DWORD>(e->bytes.size());
    const DWORD room = data ? size : 0;
    if (room < *needed)
        return ERROR_MORE_DATA;
    if (*needed)
        std::memcpy(data, e->bytes.data(), *needed);
    return ERROR_SUCCESS;
}

namespace {

// Why the handle may not change its printer's data (under the state
// lock), or 0 when it may: administrator access or the UserCanWriteData switch.
DWORD dataChangeRefusal(const PrinterHandle& h)
{
    const auto p = printerIni(h.folder);
    if (!p)
        return ERROR_INVALID_HANDLE;
    return (h.access & PRINTER_ACCESS_ADMINISTER) == 0 && !p->userCanWriteData ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

} // namespace

DWORD SetPrinterDataW(HANDLE printer, LPWSTR name, DWORD type, LPBYTE data, DWORD size)
{
    const auto h = printerOf(printer);
    if (!h)
        return ERROR_INVALID_HANDLE;
    if ((!data && size) || size > kValueLimit)
        return ERROR_INVALID_PARAMETER;
    StateLock lock;
    if (const DWORD refused = dataChangeRefusal(*h))
        return refused;
    ValueFile& file = printerDataToChange(lock, h->folder);
    file.set({u"", std::u16string(wideView(name)), type, std::vector<BYTE>(data, data + size)});
    return storePrinterData(h->folder, file) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

void ReportDamagedPrinterDataW(HANDLE printer, LPCWSTR name, const char* consequence)
{
    const auto h = printerOf(printer);
    if (!h || !consequence)
        return;
    // What a hold changed and has not written is the driver's own, not the file.
    const StateLock lock;
    if (const auto it = dataCache().find(h->folder); it != dataCache().end() && it->second.pending)
        return;
    const std::string path = dataPath(h->folder);
    const FileStamp stamp = stampOf(path);
    const std::u16string value(wideView(name));
    {
        // Every request reads the stored groups again: the file once.
        std::lock_guard guard(damageMutex);
        if (toldBefore(path, stamp, toUtf8(value)))
            return;
    }
    const StateFileRead read = readStateFileChecked(path);
    if (!read.bytes)
        return;
    reportDamage(path, stamp, asRead(*read.bytes),
                 "its value \"" + toUtf8(value) + "\" does not read: " + consequence + "; its other values are kept",
                 toUtf8(value));
}

void ReportDamagedPrinterDevModeW(HANDLE printer, const char* consequence)
{
    const auto h = printerOf(printer);
    if (!h || !consequence)
        return;
    const StateLock lock;
    if (const auto it = devModeCache().find(h->folder); it != devModeCache().end() && it->second.pending)
        return;
    const std::string path = devModePath(h->folder);
    const FileStamp stamp = stampOf(path);
    {
        std::lock_guard guard(damageMutex);
        if (toldBefore(path, stamp, "driver"))
            return;
    }
    const StateFileRead read = readStateFileChecked(path);
    if (read.bytes)
        reportDamage(path, stamp, asRead(*read.bytes), consequence, "driver");
}

DWORD DeletePrinterDataW(HANDLE printer, LPWSTR name)
{
    const auto h = printerOf(printer);
    if (!h)
        return ERROR_INVALID_HANDLE;
    StateLock lock;
    if (const DWORD refused = dataChangeRefusal(*h))
        return refused;
    if (!printerDataOf(lock, h->folder).find(u"", wideView(name)))
        return ERROR_FILE_NOT_FOUND;
    ValueFile& file = printerDataToChange(lock, h->folder);
    file.remove(u"", wideView(name));
    return storePrinterData(h->folder, file) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

namespace {

bool defaultEnvironment(LPWSTR environment)
{
    return !environment || equalNoCase(wideView(environment), u"Windows NT x86");
}

} // namespace

BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    if (printerOf(printer) && !defaultEnvironment(environment))
        return fail(ERROR_INVALID_ENVIRONMENT);
    const auto pack = [](const std::string&, const PrinterRecord& p, BYTE* out, DWORD room) {
        return packDriverInfo2(p, out, room);
    };
    return answerPrinterLevel(printer, level, 2, buffer, size, needed, pack);
}

BOOL GetPrinterDriverDirectoryW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                LPDWORD needed)
{
    if (!defaultEnvironment(environment))
        return fail(ERROR_INVALID_ENVIRONMENT);
    if (level != 1)
        return fail(ERROR_INVALID_LEVEL);
    if (!needed)
        return fail(ERROR_INVALID_PARAMETER);
    const std::u16string_view srv = wideView(server);
    const std::u16string dir =
        srv.empty() ? std::u16string(kDriverDirectory) : std::u16string(srv) + u"\\print$\\w32x86";
    *needed = static_cast<DWORD>((dir.size() + 1) * 2);
    if (!packedAnswer(*needed, buffer, size))
        return FALSE;
    std::memcpy(buffer, dir.c_str(), *needed);
    return TRUE;
}

BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    if (const DWORD error = formCallError(printer, level))
        return fail(error);
    if (!needed || !returned)
        return fail(ERROR_INVALID_PARAMETER);
    const auto shared = sharedForms();
    const auto& forms = *shared;
    *returned = 0;
    *needed = packForms(forms, buffer, size);
    if (!packedAnswer(*needed, buffer, size))
        return FALSE;
    *returned = static_cast<DWORD>(forms.size());
    return TRUE;
}

BOOL GetFormW(HANDLE printer, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    if (const DWORD error = formCallError(printer, level))
        return fail(error);
    if (!needed)
        return fail(ERROR_INVALID_PARAMETER);
    const auto shared = sharedForms();
    const auto& forms = *shared;
    const auto at = formIndex(forms, wideView(name));
    if (!at)
        return fail(ERROR_INVALID_FORM_NAME);
    *needed = packForms({forms[*at]}, buffer, size);
    return packedAnswer(*needed, buffer, size);
}

BOOL AddFormW(HANDLE printer, DWORD level, LPBYTE form)
{
    if (const DWORD error = formCallError(printer, level))
        return fail(error);
    const auto record = formFromCaller(form);
    if (!record)
        return fail(ERROR_INVALID_PARAMETER);
    StateLock lock;
    auto forms = loadForms();
    if (formIndex(forms, record->name))
        return fail(ERROR_FILE_EXISTS);
    forms.push_back(*record);
    return storeForms(std::move(forms)) ? TRUE : fail(ERROR_ACCESS_DENIED);
}

BOOL SetFormW(HANDLE printer, LPWSTR name, DWORD level, LPBYTE form)
{
    if (const DWORD error = formCallError(printer, level))
        return fail(error);
    auto record = formFromCaller(form);
    if (!record)
        return fail(ERROR_INVALID_PARAMETER);
    StateLock lock;
    auto forms = loadForms();
    const auto at = formIndex(forms, wideView(name));
    if (!at)
        return fail(ERROR_INVALID_FORM_NAME);
    if (forms[*at].flags == FORM_BUILTIN)
        return fail(ERROR_ACCESS_DENIED);
    // The form keeps its name and place; the record changes its size and kind.
    record->name = forms[*at].name;
    forms[*at] = *record;
    return storeForms(std::move(forms)) ? TRUE : fail(ERROR_ACCESS_DENIED);
}

BOOL DeleteFormW(HANDLE printer, LPWSTR name)
{
    if (!printerOf(printer))
        return fail(ERROR_INVALID_HANDLE);
    StateLock lock;
    auto forms = loadForms();
    const auto at = formIndex(forms, wideView(name));
    if (!at)
        return fail(ERROR_INVALID_FORM_NAME);
    if (forms[*at].flags == FORM_BUILTIN)
        return fail(ERROR_ACCESS_DENIED);
    forms.erase(forms.begin() + static_cast<std::ptrdiff_t>(*at));
    return storeForms(std::move(forms)) ? TRUE : fail(ERROR_ACCESS_DENIED);
}
