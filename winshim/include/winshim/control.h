#pragma once
// The control side of the Windows stand-in, for tests, tools and the few
// stand-in extensions the driver modules use: where the state lives, how it
// maps paths, what it recorded, holding and trying state changes, and
// setting up printers and registry values without the Windows calls.

#include "winshim/types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winshim {

/// Points the stand-in at a state directory (made on first write). An empty
/// path returns to the default (qvstate::defaultStateDirectory()). Open
/// handles keep working on their objects, not on the new folder.
void setStateDir(const std::string& path);
/// The state directory in use.
std::string stateDir();
/// The same into `out`, whose room is reused: for callers asking on every call.
void stateDirInto(std::string& out);

/// The host path of a Windows path inside the state directory (see
/// winshim/kernel.h), or nothing for a path that cannot be placed there
/// (empty, a bad drive or UNC form, or a link on the way).
std::optional<std::string> mapPath(std::u16string_view windowsPath);
/// The Windows path of the driver directory.
std::u16string driverDirectory();

/// Sleep either records and returns (default) or sleeps.
enum class SleepMode { Record, Real };
void setSleepMode(SleepMode mode);
/// Every Sleep since the last clearLogs, in order.
std::vector<DWORD> sleepLog();

/// One crt_setlocale call.
struct LocaleCall {
    int category;        ///< as asked
    std::string asked;   ///< the name asked for ("" for null)
    std::string applied; ///< what was applied ("" when nothing was)
};
std::vector<LocaleCall> localeLog();

/// One DllMain call made by the module hooks.
struct DllMainCall {
    std::string module; ///< the module's host file name (no folder)
    DWORD reason;       ///< DLL_PROCESS_ATTACH or DLL_PROCESS_DETACH
};
std::vector<DllMainCall> dllMainLog();

/// Empties the sleep, locale and DllMain logs.
void clearLogs();

/// Sets `key` in `section` of system.ini (language, user name, time zone,
/// registry protection); replaced atomically.
bool setSystemValue(const std::string& section, const std::string& key, const std::string& value);

/// A printer and its switches.
struct PrinterSetup {
    std::u16string name;             ///< printer name (unique without case)
    std::u16string serverName;       ///< "\\server" for a connection; empty when local
    std::u16string driverName = u"QV Test Driver"; ///< driver (model) name
    std::u16string portName = u"LPT1:";            ///< port
    std::u16string dataFile;         ///< bare file name of the driver data file
    std::u16string driverFile = u"drvqv6.dll";     ///< bare name of the rendering module
    std::u16string configFile = u"drvui6.dll";     ///< bare name of the interface module
    bool userIsAdmin = false;        ///< administrator access may be granted
    bool userCanWriteData = false;   ///< printer data may be written with use access
    bool openFails = false;          ///< every open is refused
};
/// Adds or replaces a printer (its data, DEVMODE, share name, comment,
/// location and attributes are kept on replace; a file that would not
/// change is not written).
bool addPrinter(const PrinterSetup& setup);
/// The host folder of a printer's files (printer.ini, devmode.bin, data.txt).
std::string printerDirectory(std::u16string_view name);
/// Removes a printer with its data.
bool removePrinter(std::u16string_view name);
/// A stored value (registry or printer data).
struct StoredValue {
    DWORD type = 0;           ///< REG_* type
    std::vector<BYTE> bytes;  ///< the bytes as written
};

/// Replaces the printer's stored DEVMODE (empty: none).
bool setPrinterDevMode(std::u16string_view name, const std::vector<BYTE>& devMode);
/// The printer's stored DEVMODE (empty: none or no such printer).
std::vector<BYTE> printerDevMode(std::u16string_view name);
/// Printer data of a printer, bypassing access checks (a value of type 0
/// without bytes removes it).
bool setPrinterData(std::u16string_view printer, std::u16string_view name, const StoredValue& value);
std::optional<StoredValue> printerData(std::u16string_view printer, std::u16string_view name);
/// Holds the state lock across several calls of this thread, as one change:
/// printer data, printers' DEVMODEs and the form list they change are kept
/// in memory and written once, at commit (or at the end of the hold).
/// Another process sees all of it or none.
class StateHold {
public:
    StateHold();
    ~StateHold();
    StateHold(const StateHold&) = delete;
    StateHold& operator=(const StateHold&) = delete;
    /// False when the lock could not be had: nothing may be written.
    bool held() const noexcept;
    /// Writes what is pending; false when a write failed (that printer's
    /// data is then as it was before the hold).
    bool commit();
    /// Drops what is pending: the printers' data stays as it was stored.
    void discard();

private:
    struct Impl;
    Impl* impl_;
};
/// A state file a change could not be written to, and why.
struct StateWriteFailure {
    std::string path; ///< the file's host path
    int error = 0;    ///< the system's reason (an errno value)
};
/// The state files this process could not write a change to since the
/// last call, each once, in the order they first failed; forgotten once
/// taken. A change lost this way (a quick set, a device setting, a
/// watermark) was never stored: a tool that made it has failed.
std::vector<StateWriteFailure> takeStateWriteFailures();
/// While one lives, writes of this thread that fail are not recorded for
/// takeStateWriteFailures: for a write that only asks whether the state
/// can be written, whose caller handles the answer.
class StateWriteTrial {
public:
    StateWriteTrial();
    ~StateWriteTrial();
    StateWriteTrial(const StateWriteTrial&) = delete;
    StateWriteTrial& operator=(const StateWriteTrial&) = delete;
};
/// Registry values of a root (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE),
/// bypassing access checks.
bool regSet(HKEY root, std::u16string_view key, std::u16string_view name, const StoredValue& value);
std::optional<StoredValue> regGet(HKEY root, std::u16string_view key, std::u16string_view name);

} // namespace winshim
