#pragma once
// Builds the stored trees of a printer from its PrinterDescription: the
// driver data file (what a driver's installation ships and the driver
// server loads), the printer settings and a job's settings groups. The
// tools' printers (PrinterProfiles) and the tests' fixture printers are
// built here alike.

#include "PrinterDescription.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GAttributeComposite;
class GDriverInstance;
class GPeripheral;
class GPrinter;
class MPersistentComposite;

namespace qvplatform {

class PrinterBuilder {
public:
    /// The page filters in their one chain order, before the back-end:
    /// colour treatment, emulated margins, fit to size, scale, watermark,
    /// N-up, booklet, manual duplex, back cover, reverse order, reducing.
    /// Every profile has them. Each changes a job only when its settings ask
    /// for it, except two: on a monochrome printer colour treatment gives
    /// every drawing a halftone and a colour map (-1 without settings), and
    /// reducing merges filled rectangles drawn without a pen.
    static std::vector<std::shared_ptr<GPeripheral>> pageFilters();

    /// The printer peripheral (key 353), owned by the caller.
    static GPrinter* buildPrinter(const PrinterDescription& d);
    /// The whole driver data file composite, owned by the caller.
    static MPersistentComposite* buildDriverData(const PrinterDescription& d);
    /// The printer settings composite, owned by the caller.
    static GAttributeComposite* buildPrinterSettings(const PrinterDescription& d);
    /// Adds the groups of `j` to `settings` (replacing groups 362-364 and 366,
    /// setting the device values in 365, made when missing).
    static void addJobSettings(GAttributeComposite& settings, const JobSettingsDescription& j);

    /// The watermark group 366 of `d`'s definitions (list 378), owned by the
    /// caller.
    static GAttributeComposite* buildWatermarkGroup(const PrinterDescription& d);

    /// The driver data file's bytes (binary stream format), as write
    /// writes them; nothing when they cannot be made.
    static std::optional<std::string> bytes(const PrinterDescription& d);
    /// Writes the driver data file through the installed platform services
    /// (binary stream format); true when written.
    static bool write(const PrinterDescription& d, const RWWString& path);
    /// Puts the driver data file at the system path `path` when it is
    /// missing or differs (a run that changes nothing writes nothing, so a
    /// read-only folder does): written beside its place and renamed there,
    /// so a reader meanwhile finds the old file or the new one, whole.
    /// "" when done, else why not, naming the file and the system's reason.
    static std::string place(const PrinterDescription& d, const std::string& path);
    /// Reads a driver data file into `instance` as the driver server loads
    /// it (items 353, 191, 84, 194); true when it held a printer.
    static bool load(GDriverInstance& instance, const RWWString& path);
    /// write, then load from the platform's data file path of `instance`.
    static bool install(const PrinterDescription& d, GDriverInstance& instance);

    /// Hundredths of an inch in dots at `dpi`.
    static std::int32_t dots(std::int32_t hundredths, std::uint16_t dpi) { return hundredths * dpi / 100; }
};

} // namespace qvplatform
