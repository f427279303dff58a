#pragma once
// The module's abstract UI object: the per-printer driver instance as the
// printer-interface module sees it. It ties the job settings to the DEVMODE
// and to the printer's stored data, which it reaches through the platform
// services with the printer handle its subclass answers.

#include "GDriverInstance.h"

#include "winshim/records.h"

#include <cstdint>

class GAttributeComposite;
class GObject;

/// The module's abstract UI object: ties the job settings to the DEVMODE
/// and the printer's stored data.
class GDriverUIInstance : public virtual GDriverInstance {
public:
    GDriverUIInstance();
    ~GDriverUIInstance() override;

    /// Not yet available: 0.
    virtual std::int32_t makeDevMode(const DEVMODEW* devMode);
    /// Not yet available: 0.
    virtual std::int32_t commitSettings(GAttributeComposite* settings, std::int32_t storeGroups);
    /// The attribute composite stored under the decimal text of `number`, or
    /// null (anything else stored there is deleted).
    virtual GAttributeComposite* restoreObject(std::uint32_t number);
    /// Stores `object` under the decimal text of its key; the platform's result.
    virtual std::int32_t storeObject(const GObject* object);
    /// Not yet available: changes nothing.
    virtual void loadInstalledOptions(GAttributeComposite* settings);
    /// The printer handle printer-data calls use.
    virtual HANDLE printerHandle() = 0;
};
