// DEVMODE files as the job tool reads them (`devmode FILE`, `--devmode`).
// The first byte chooses the file: 0 the rest of the input as it stands;
// otherwise this driver's own DEVMODE of a fixture printer's settings with
// the rest of the input laid over its public fields (the sizes and
// versions that make it this driver's stay). Whatever the file, a reason
// is given or the settings are read; another driver's DEVMODE gives set
// entries only, which read back as a job text; this driver's own gives its
// settings, which never replace the printer's device group 365.
#include "DevModeFile.h"

#include "GAttributeComposite.h"
#include "GDevMode.h"
#include "GDevModeFileHeader.h"
#include "GDevModeView.h"
#include "GTreeDumper.h"
#include "JobText.h"
#include "PrinterFixture.h"
#include "TestDriverInstance.h"
#include "TestPlatformFactory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class OwnDevMode : public GDriverDevMode {
public:
    explicit OwnDevMode(GDriverInstance* instance) : GDriverDevMode(instance) {}
    std::int32_t kindFlag() const override { return 1; }
    std::uint16_t specVersion() const override { return devmode::specVersion; }
};

std::string treeText(const GObject* tree)
{
    std::ostringstream text;
    GTreeDumper dumper(text);
    dumpTree(tree, 0, dumper);
    return text.str();
}

// Versions and sizes: offsets 64 to 71 of the public part.
constexpr std::size_t kindStart = 64, kindEnd = 72;

/// The platform and the installed printer, made once: installing wrote
/// and read back the printer's data file, most of an input's time.
struct Fixture {
    Fixture()
    {
        if (!drvtest::PrinterFixture::install(description, printer))
            std::abort();
        const std::unique_ptr<GAttributeComposite> defaults(build(description));
        pristine.reset(static_cast<GAttributeComposite*>(defaults->deepCopy()));
        own = std::make_unique<OwnDevMode>(&printer);
        own->setDefaults();
        if (own->storeSettings(defaults.get()) != 1)
            std::abort();
    }
    /// The printer's settings with the job settings, new for each input (a
    /// copy: building them was a good part of an input's time).
    GAttributeComposite* settings() const { return static_cast<GAttributeComposite*>(pristine->deepCopy()); }
    static GAttributeComposite* build(const drvtest::PrinterDescription& description)
    {
        GAttributeComposite* tree = drvtest::PrinterFixture::buildPrinterSettings(description);
        drvtest::PrinterFixture::addJobSettings(*tree, {});
        return tree;
    }

    drvtest::TestPlatformFactory platform;
    drvtest::TestDriverInstance printer;
    const drvtest::PrinterDescription description = drvtest::PrinterFixture::colourPcl5e();
    /// This driver's DEVMODE of the default settings, copied for each input.
    std::unique_ptr<OwnDevMode> own;
    std::unique_ptr<GAttributeComposite> pristine;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1u << 18))
        return 0;
    static Fixture fixture;
    drvtest::TestPlatformFactory& platform = fixture.platform;
    drvtest::TestDriverInstance& printer = fixture.printer;
    std::unique_ptr<GAttributeComposite> settings(fixture.settings());

    std::vector<std::uint8_t> file;
    if (data[0] == 0) {
        file.assign(data + 1, data + size);
    } else {
        OwnDevMode own(*fixture.own);
        std::uint8_t* dm = own.buffer();
        for (std::size_t i = 0; i + 1 < size && i < devmode::publicSize; ++i)
            if (i < kindStart || i >= kindEnd)
                dm[i] = data[i + 1];
        const GDevModeView view(dm, devmode::totalSize);
        const devmode::PrivateArea* area = view.privateArea();
        if (view.size() != devmode::publicSize || view.driverExtra() != devmode::driverExtra || !area ||
            area->data.length.get() == 0)
            std::abort();
        file = devModeFileBytes(dm, devmode::totalSize);
    }

    const bool read = qvjob::devModeFileRefusal(file).empty();
    if (read)
        for (const qvjob::DevModeSetting& s : qvjob::publicSettings(file.data() + sizeof(GDevModeFileHeader),
                                                                     file.size() - sizeof(GDevModeFileHeader)))
            if ((s.group != 362 && s.group != 364) || s.value < 0)
                std::abort();

    const std::string path = platform.driverHostDirectory() + "/settings.qvdm";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
    const std::string deviceBefore = treeText(settings->findByKey(365));
    const std::string why = qvjob::readDevModeFile(path, printer, *settings);
    if (!read && why.empty())
        std::abort();
    if (data[0] != 0 && !why.empty())
        std::abort();
    if (treeText(settings->findByKey(365)) != deviceBefore)
        std::abort();
    return 0;
}
