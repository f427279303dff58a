/*
 * Reports a print job to an optional DLL whose entry points are looked up at run time.
 * GKeyServiceClient::beginJob creates a GKeyServiceLibrary, loads it and keeps it only if the
 * service returns a non-zero job number. endPage and endJob pass that number back and send nothing
 * while no job is open. endJob also drops the library object, whose destructor unloads the DLL, so
 * pages must be reported between the two.
 */
#include "GKeyService.h"

#include "DriverRecords.h"
#include "GAttributeComposite.h"
#include "GConfiguration.h"
#include "GDriverInstance.h"
#include "GLibraryVersion.h"
#include "GSettingKeys.h"
#include "GValueAttribute.h"
#include "RWByteOrder.h"

#include "winshim/kernel.h"

#include <cstring>

namespace {

// The fallback covers a null tree, a missing key and an attribute of another class.
std::int16_t valueOr(const GObject* tree, std::uint32_t key, std::int16_t fallback)
{
    const auto* value = tree ? dynamic_cast<const GValueAttribute*>(tree->findByKey(key)) : nullptr;
    return value ? static_cast<std::int16_t>(value->value()) : fallback;
}

using rwbytes::storeLe16;
using rwbytes::storeLe32;

} // namespace

// ---- GKeyServiceLibrary ----------------------------------------------------------------

GKeyServiceLibrary::~GKeyServiceLibrary()
{
    unload();
}

bool GKeyServiceLibrary::load()
{
    std::string narrow;
    // OpenFile takes a narrow path. A character outside ASCII becomes '?', which no Windows file
    // name may contain, so the existence test then fails.
    for (const char16_t c : fileName)
        narrow += static_cast<char>(c < 0x80 ? c : '?');
    OFSTRUCT info{};
    if (OpenFile(narrow.c_str(), &info, OF_EXIST) == HFILE_ERROR)
        return false;
    module = LoadLibraryW(fileName.c_str());
    if (!module)
        return false;
    beginJob = reinterpret_cast<BeginJob>(GetProcAddress(module, "ksBeginJob"));
    beginJobEx = reinterpret_cast<BeginJobEx>(GetProcAddress(module, "ksBeginJobEx"));
    endPage = reinterpret_cast<EndPage>(GetProcAddress(module, "ksEndPage"));
    endJob = reinterpret_cast<EndJob>(GetProcAddress(module, "ksEndJob"));
    // Either begin entry will do, since the client picks whichever is there; both end entries are
    // required.
    if ((beginJob || beginJobEx) && endPage && endJob)
        return true;
    unload();
    return false;
}

void GKeyServiceLibrary::unload()
{
    if (module)
        FreeLibrary(module);
    // The entry pointers point into the module, so they are cleared with it. A second call, as
    // from the destructor after a failed load, then does nothing.
    module = nullptr;
    beginJob = nullptr;
    beginJobEx = nullptr;
    endPage = nullptr;
    endJob = nullptr;
}

// ---- GKeyServiceClient -----------------------------------------------------------------

GKeyServiceClient::~GKeyServiceClient() = default;

void GKeyServiceClient::buildJobRecord(const GAttributeComposite* settings, const GDriverInstance& instance,
                                       BYTE (&record)[jobRecordSize])
{
    // Every byte is set: the first word was once left as the stack held it.
    std::memset(record, 0, sizeof record);
    // Fields are little-endian at fixed offsets; bytes 0-3 and 14-27 stay zero.
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    getLibraryVersion(first, second);
    storeLe32(record + 4, 4);
    storeLe16(record + 8, static_cast<std::uint16_t>(first >> 16));
    const GObject* job = settings ? settings->findByKey(SettingKey::jobGroup) : nullptr;
    storeLe16(record + 10, static_cast<std::uint16_t>(valueOr(job, SettingKey::copies, 1)));
    storeLe16(record + 12, static_cast<std::uint16_t>(
                               valueOr(instance.configuration(), SettingKey::keyServicePrinterValue, 2)));
    storeLe32(record + 28, second);
}

bool GKeyServiceClient::beginJob(GDriverInstance& instance, const GAttributeComposite* settings,
                                 const nt40::DOCINFOW* docInfo)
{
    // A new object starts with job 0, so a failed load and a refusal by the service both end in
    // the same test below.
    library_ = std::make_unique<GKeyServiceLibrary>();
    BYTE record[jobRecordSize];
    buildJobRecord(settings, instance, record);
    // Local copies keep the c_str() pointers valid through the service call.
    const std::u16string port = instance.portName().str();
    LPCWSTR output = docInfo && docInfo->lpszOutput ? docInfo->lpszOutput : port.c_str();
    LPCWSTR document = docInfo && docInfo->lpszDocName ? docInfo->lpszDocName : u"";
    const std::u16string printer = instance.printerName().str();
    if (library_->load()) {
        if (library_->beginJobEx)
            library_->job = library_->beginJobEx(u"Application", document, printer.c_str(), output, output, record);
        else
            library_->job = library_->beginJob(document, output, output, record);
    }
    if (library_->job == 0) {
        library_.reset();
        return false;
    }
    return true;
}

void GKeyServiceClient::endPage()
{
    if (!jobOpen() || !library_->endPage)
        return;
    BYTE record[pageRecordSize] = {};
    // The page record carries just its own size, 16, in its first two bytes.
    storeLe16(record, pageRecordSize);
    library_->endPage(library_->job, record);
}

void GKeyServiceClient::endJob(std::int32_t aborted)
{
    // Only the value 1 is reported as an abort; other non-zero values count as a normal end.
    if (jobOpen() && library_->endJob)
        library_->endJob(library_->job, aborted == 1 ? TRUE : FALSE);
    library_.reset();
}
