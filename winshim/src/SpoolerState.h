#pragma once
// The spooler's files: printer.ini (the printer and its switches),
// devmode.bin (its DEVMODE), data.txt (its data, as a value file) under
// spool/printers/<folded, escaped name>/, and spool/forms.txt. All are
// read as untrusted: what does not parse is left out, never trusted.

#include "winshim/records.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace winshim {

/// Stored DEVMODEs larger than this are refused.
constexpr std::size_t kDevModeLimit = 64u << 10;

struct PrinterRecord {
    std::u16string name;        ///< printer name
    std::u16string serverName;  ///< "\\server" for a connection, empty when local
    std::u16string shareName;   ///< share name
    std::u16string portName;    ///< port
    std::u16string driverName;  ///< driver (model) name
    std::u16string comment;     ///< comment
    std::u16string location;    ///< location
    std::u16string dataFile;    ///< bare name of the driver data file
    std::u16string driverFile;  ///< bare name of the rendering module
    std::u16string configFile;  ///< bare name of the interface module
    DWORD attributes = 0;       ///< PRINTER_ATTRIBUTE_* bits
    bool userIsAdmin = false;   ///< administrator access may be granted
    bool userCanWriteData = false; ///< data may be written with use access
    bool openFails = false;     ///< every open is refused
    std::vector<BYTE> devMode;  ///< empty: none
};

/// printer.ini; nothing when it names no printer. `unread` (when given)
/// counts the lines that are neither blank, a comment, a section nor a key.
std::optional<PrinterRecord> parsePrinterIni(std::string_view text, std::size_t* unread = nullptr);
std::string formatPrinterIni(const PrinterRecord& printer);
/// The DEVMODE bytes to keep from a stored or given buffer: dmSize of at
/// least 72 (a public part holding its own size fields), dmSize +
/// dmDriverExtra within the bytes and within kDevModeLimit; cut to that
/// size. Nothing otherwise.
std::optional<std::vector<BYTE>> acceptDevMode(const BYTE* bytes, std::size_t size);
/// How many of the bytes acceptDevMode keeps; 0 when it keeps none.
std::size_t acceptedDevModeSize(const BYTE* bytes, std::size_t size);

struct FormRecord {
    DWORD flags = 0;     ///< FORM_USER, FORM_BUILTIN or FORM_PRINTER
    std::u16string name; ///< unique without case
    SIZEL size{};        ///< thousandths of a millimetre
    RECTL area{};        ///< imageable area
};
/// The built-in forms, numbered as the paper size codes are (Letter is 1).
std::vector<FormRecord> builtInForms();
/// forms.txt: lines of flags, name, cx, cy, left, top, right, bottom.
/// Broken lines, duplicate names and sizes outside 1 µm-10 m are left out;
/// `unread` (when given) counts the lines left out that are not duplicates.
std::vector<FormRecord> parseForms(std::string_view text, std::size_t* unread = nullptr);
std::string formatForms(const std::vector<FormRecord>& forms);
/// A form record as the spooler accepts it from a caller.
bool formAcceptable(const FormRecord& form);

/// Bytes level 2 needs; fills `buffer` (record, DEVMODE, strings) when
/// `size` suffices.
DWORD packPrinterInfo2(const PrinterRecord& printer, BYTE* buffer, DWORD size);
/// The same with `devMode` (empty: none) in place of the record's own.
DWORD packPrinterInfo2(const PrinterRecord& printer, std::span<const BYTE> devMode, BYTE* buffer, DWORD size);
/// Bytes a level-1 list needs; fills `buffer` when `size` suffices.
DWORD packForms(const std::vector<FormRecord>& forms, BYTE* buffer, DWORD size);
/// Bytes driver level 2 needs; fills `buffer` when `size` suffices.
DWORD packDriverInfo2(const PrinterRecord& printer, BYTE* buffer, DWORD size);

} // namespace winshim
