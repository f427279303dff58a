#pragma once
// The printers of the tools, as data: each profile (mono-pclxl and the
// others, as --printer and a job's printer line name them) is a row of one
// table, read into a PrinterDescription that PrinterBuilder turns into the
// printer's driver data file. The printers the rows start from (paper,
// trays, resolutions, resident fonts) are the tests' fixture printers too.

#include "PrinterDescription.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace qvplatform {

/// An output device a printer takes as an option, not installed as shipped.
struct OptionalOutputDescription {
    std::string_view device; ///< the device's name ("R6218")
    std::string_view bin;    ///< its one bin
    std::int16_t binId = 0;  ///< the bin's value
    std::uint16_t mode = 1;  ///< its one operating mode (the device sheet's Mode shows it)
};

/// One printer of the tools.
struct PrinterProfile {
    std::string_view name;        ///< as --printer and a job's printer line name it
    PrinterDescription (*base)(); ///< the printer the row starts from
    /// What the language calls each tray: (tray id, code).
    std::span<const std::pair<std::int16_t, std::int16_t>> trayCodes;
    bool duplexUnit = false; ///< a duplex unit installed (options 204 and 226, duplex 0 to 2)
    /// An optional output device (none when null).
    const OptionalOutputDescription* optionalOutput = nullptr;
    /// The settings a document sheet starts from (false: the bare base printer).
    bool sheetDefaults = false;
    /// Installed by the spooler, so the sheet tool opens it; the visit-log
    /// printer is the job tool's alone.
    bool spooled = false;
    /// The envelopes its envelope feeder takes (Envelope #10, Monarch, DL,
    /// C5 and B5) among its papers.
    bool envelopes = false;
};

class PrinterProfiles {
public:
    /// Every profile, the default first.
    static std::span<const PrinterProfile> all() noexcept;
    /// The profile of that name; null when there is none.
    static const PrinterProfile* find(std::string_view name) noexcept;
    /// What a job prints on when nothing names a printer.
    static const PrinterProfile& defaultProfile() noexcept;
    /// The visit-log printer (what --trace prints on).
    static const PrinterProfile& visitLogProfile() noexcept;
    /// The names, ", " between them (`spooledOnly`: those the spooler installs).
    static std::string names(bool spooledOnly);

    /// The whole printer of a profile. On a printer that offers the colour
    /// setting the defaults print colour.
    static PrinterDescription describe(const PrinterProfile& profile);
    /// The printer as the spooler installs it: describe, with what its
    /// sheets' about box names and the font images its DIMMs take (the PCL
    /// printers').
    static PrinterDescription installed(const PrinterProfile& profile);
    /// installed for the profile of that name; std::invalid_argument for a
    /// name no profile has (the tools refuse those on their command lines).
    static PrinterDescription installed(std::string_view name);
    /// What the printer has, for --help: lines starting with `indent`.
    static std::string summary(const PrinterProfile& profile, std::string_view indent);
    /// Each profile's name and summary (`spooledOnly`: those the spooler installs).
    static std::string summaries(bool spooledOnly);

    // The printers the rows start from. Each of the three language printers
    // takes Letter, Legal and A4, custom sizes within limits with one custom
    // size of the user's (16385), and lists the resident typefaces Courier,
    // CG Times, Univers, Arial, Times New Roman and Letter Gothic (regular
    // and bold) in its language's terms.

    /// Mono PCL XL laser: 600 and 1200 dpi, two trays and an optional
    /// envelope feeder, memory options.
    static PrinterDescription monochromePclXl();
    /// Colour PCL 5e printer: 300 and 600 dpi, an upper tray and a manual
    /// feed, a stacker, media types and dither matrices.
    static PrinterDescription colourPcl5e();
    /// PostScript printer: 600 dpi, Executive too, presets and a resource
    /// library.
    static PrinterDescription postScript();
    /// Visit-log printer of the job tool's --trace: 300 dpi, Letter and A4,
    /// the custom-size template (17384) and one custom size "Card" (16385,
    /// 8 x 10 in, no margins of its own), two trays and a manual feed, the
    /// resident typefaces under their own names, the TraceLanguage back-end
    /// (restoring it needs a TraceLanguageRegistration alive).
    static PrinterDescription traceLog();
};

} // namespace qvplatform
