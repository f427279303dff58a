#pragma once
// The process-wide state of the printer-interface module, from a successful
// process attach to process detach, and the document-event table that keeps
// a UI object bound from device-context creation to deletion.

#include "GDocumentEventTable.h"

#include "winshim/types.h"

#include <atomic>

class GDriverServer;
class GLock;
class GPelorixProvider;

struct GDriverUIModuleState {
    HINSTANCE instance = nullptr;
    GDriverServer* server = nullptr;
    GDocumentEventTable* table = nullptr;
    std::atomic<GLock*> lock{nullptr};
    GPelorixProvider* provider = nullptr;
    HMODULE selfLoad = nullptr;
};

/// The module's state (every member null outside attach to detach).
GDriverUIModuleState& driverUIModule() noexcept;

/// The steps of the last process attach, in order, comma-separated.
extern "C" __attribute__((visibility("default"))) const char* drvui6_startupSteps();
