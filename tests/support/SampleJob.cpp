#include "SampleJob.h"

#include "GAttributeComposite.h"
#include "GDriverServer.h"
#include "GFileChannel.h"
#include "GPrinterKey.h"
#include "GProviderRegistry.h"
#include "GRenderSession.h"
#include "GSpoolerProvider.h"
#include "PrinterBuilder.h"
#include "PrinterProfiles.h"
#include "StandInPlatform.h"
#include "BasicRenderSession.h"

#include <cerrno>
#include <filesystem>
#include <memory>

namespace drvjob {

namespace {

constexpr const char* providerName = "qvjob";

class SampleKey : public GPrinterKey {
public:
    explicit SampleKey(std::u16string driver) : driver_(std::move(driver)) {}
    // Two keys match when both are SampleKey objects with the same driver text; a key of another
    // class fails the cast and gives 0.
    int isSameDriver(const GPrinterKey& other) const override
    {
        const auto* o = dynamic_cast<const SampleKey*>(&other);
        return o && o->driver_ == driver_ ? 1 : 0;
    }

private:
    std::u16string driver_;
};

// The rendering module's part of the sample session: its key names the
// sample driver.
class SampleSession : public qvplatform::BasicRenderSession {
public:
    // Uses the same text as the key passed to acquireRenderSession below, so isSameDriver gives 1
    // between the two.
    GPrinterKey* makeKey() override { return new SampleKey(u"QV sample driver"); }
};

struct ProviderRegistration {
    GSpoolerProvider provider;
    bool registered = false;
    ProviderRegistration()
    {
        registered = GProviderRegistry::instance().registerProvider(&provider, providerName) == 0;
    }
    // This body runs before the provider member is destroyed, so the name is unregistered while
    // the provider still exists. A refused registration is left alone.
    ~ProviderRegistration()
    {
        if (registered)
            GProviderRegistry::instance().unregisterProvider(providerName);
    }
};

} // namespace

std::string recordSampleJob(const SampleJobOptions& options)
{
    if (options.outputPath.empty())
        return "no output path";
    auto platform = std::make_unique<qvplatform::StandInPlatform>(
        qvplatform::StandInPlatform::makeFolder(program_invocation_short_name));
    if (!options.stateDirectory.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.stateDirectory, ec);
        if (ec)
            return "cannot make the state folder " + options.stateDirectory;
        // Has to precede the dataFilePath call below, so that the data file goes to the chosen
        // folder.
        platform->setDriverHostDirectory(options.stateDirectory);
    }
    platform->setRenderSessionMaker([](const GPrinterKey&) -> GRenderSession* { return new SampleSession; });
    // The spooler's channel for the job: the output file.
    platform->setOutputChannelMaker([](GRenderSession*, const RWWString& name, std::uint32_t) {
        return static_cast<GOutputChannel*>(new GFileChannel(name));
    });

    const qvplatform::PrinterDescription printer = qvplatform::PrinterProfiles::monochromePclXl();
    if (!qvplatform::PrinterBuilder::write(printer, platform->dataFilePath(nullptr)))
        return "cannot write the printer's driver data file";

    ProviderRegistration spooler;
    if (!spooler.registered)
        return "cannot register the output provider";

    std::string error;
    auto server = std::make_unique<GDriverServer>();
    std::int32_t handle = 0;
    GRenderSession* session = server->acquireRenderSession(new SampleKey(u"QV sample driver"), handle);
    if (!session) {
        error = "the driver server made no render session";
    } else {
        GAttributeComposite* settings = qvplatform::PrinterBuilder::buildPrinterSettings(printer);
        qvplatform::JobSettingsDescription job;
        job.resolution = 600;
        qvplatform::PrinterBuilder::addJobSettings(*settings, job);
        session->setPrinterSettings(settings);
        session->startJob();
        session->setDocumentPending(u"Sample job",
                                    qvplatform::StandInPlatform::systemPath(options.outputPath));
        // A failure ends the loop before the next page. The reported number counts from one, so
        // index 1 is named as page 2.
        for (int page = 0; page < 2 && error.empty(); ++page) {
            session->setPagePending(1);
            session->beginPath();
            session->endPath(0);
            if (session->playCommand(session->createPageEnd()) != 0)
                error = "the printer failed page " + std::to_string(page + 1);
        }
        if (error.empty() && session->playCommand(session->createDocumentEnd()) != 0)
            error = "the printer failed the document end";
        // Asked only when the page and document ends all returned 0, to catch a failure that shows
        // in the session's state alone.
        if (error.empty() && session->jobState() != 0)
            error = "the job failed";
        server->releaseRenderSession(handle);
    }
    // The server is destroyed first, while the platform it worked with still exists.
    server.reset();
    platform.reset();
    return error;
}

} // namespace drvjob
