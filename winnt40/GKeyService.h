#pragma once
// The outside key service ("keysvc32.dll"): told about every job the
// module sees and every page of it. It is optional; a missing service, one
// without the needed entries, or one refusing the job means nothing is
// reported.

#include "winshim/types.h"

#include <cstdint>
#include <memory>
#include <string>

class GDriverInstance;
class GAttributeComposite;

namespace nt40 {
struct DOCINFOW;
}

/// The loaded key service.
class GKeyServiceLibrary {
public:
    using BeginJob = DWORD (*)(LPCWSTR document, LPCWSTR output, LPCWSTR port, const BYTE* record);
    using BeginJobEx = DWORD (*)(LPCWSTR application, LPCWSTR document, LPCWSTR printer, LPCWSTR output,
                                 LPCWSTR port, const BYTE* record);
    using EndPage = DWORD (*)(DWORD job, const BYTE* record);
    using EndJob = DWORD (*)(DWORD job, BOOL aborted);

    GKeyServiceLibrary() = default;
    ~GKeyServiceLibrary();
    GKeyServiceLibrary(const GKeyServiceLibrary&) = delete;
    GKeyServiceLibrary& operator=(const GKeyServiceLibrary&) = delete;

    /// True when the file exists, loads, and has a begin entry and both end entries.
    bool load();
    void unload();

    HMODULE module = nullptr;
    DWORD job = 0;
    std::u16string fileName = u"keysvc32.dll";
    BeginJob beginJob = nullptr;
    BeginJobEx beginJobEx = nullptr;
    EndPage endPage = nullptr;
    EndJob endJob = nullptr;
};

/// The UI object's link to the key service for the current job.
class GKeyServiceClient {
public:
    /// Bytes of the job record and of the page record.
    static constexpr std::size_t jobRecordSize = 32;
    static constexpr std::size_t pageRecordSize = 16;

    GKeyServiceClient() = default;
    ~GKeyServiceClient();
    GKeyServiceClient(const GKeyServiceClient&) = delete;
    GKeyServiceClient& operator=(const GKeyServiceClient&) = delete;

    /// Opens a job for the document; true when the service took it.
    bool beginJob(GDriverInstance& instance, const GAttributeComposite* settings, const nt40::DOCINFOW* docInfo);
    void endPage();
    void endJob(std::int32_t aborted);
    bool jobOpen() const noexcept { return library_ && library_->job != 0; }

    /// The job record the service is given (every byte set).
    static void buildJobRecord(const GAttributeComposite* settings, const GDriverInstance& instance,
                               BYTE (&record)[jobRecordSize]);

private:
    std::unique_ptr<GKeyServiceLibrary> library_;
};
