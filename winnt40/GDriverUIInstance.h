#pragma once
// The module's abstract UI object: the per-printer driver instance as the
// printer-interface module sees it. It ties the job settings to the DEVMODE
// and to the printer's stored data, which it reaches through the platform
// services with the printer handle its subclass answers.

#include "GDriverInstance.h"
#include "GKeptTrees.h"

#include "winshim/records.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class GAttributeComposite;
class GOSFactory;
class GNT40DevMode;
class GObject;

/// The module's abstract UI object: ties the job settings to the DEVMODE
/// and the printer's stored data.
class GDriverUIInstance : public virtual GDriverInstance {
public:
    GDriverUIInstance();
    ~GDriverUIInstance() override;

    /// Subclasses make the DEVMODE object: 0 here.
    virtual std::int32_t makeDevMode(const DEVMODEW* devMode);
    /// Writes `settings` (less the stored groups) into the DEVMODE object and,
    /// with `storeGroups` 1, stores groups 368, 366 and 365 (each made empty
    /// when absent). The groups are back in the settings afterwards, whatever
    /// failed. True only when every store and the DEVMODE write succeeded.
    virtual std::int32_t commitSettings(GAttributeComposite* settings, std::int32_t storeGroups);
    /// The attribute composite stored under the decimal text of `number`, or
    /// null (anything else stored there is deleted).
    virtual GAttributeComposite* restoreObject(std::uint32_t number);
    /// What restoreObject(number) answers, for reading only: kept while the
    /// printer's stored bytes stay the same (compared on every call, so a
    /// change from anywhere is seen), since paper lookups ask for the
    /// device group again and again and restoring it cost far more than
    /// reading its bytes.
    std::shared_ptr<const GAttributeComposite> storedGroup(std::uint32_t number);
    /// Restores group `number` from its stored bytes: the attribute
    /// composite they hold, or null.
    virtual GAttributeComposite* restoreGroup(std::uint32_t number, std::span<const std::uint8_t> bytes);
    /// Stores `object` under the decimal text of its key; the platform's result.
    virtual std::int32_t storeObject(const GObject* object);
    /// Copies the printer-data values that configuration item 950 names into
    /// the attributes of group 365 of `settings`.
    virtual void loadInstalledOptions(GAttributeComposite* settings);
    /// The printer handle printer-data calls use.
    virtual HANDLE printerHandle() = 0;

    /// What a printer lost with group `number` when its stored value does
    /// not read (as the message naming the value says it).
    static const char* lostGroupMeaning(std::uint32_t number);

    /// The DEVMODE object of the last makeDevMode, or null.
    GNT40DevMode* devModeObject() const noexcept { return devMode_.get(); }

protected:
    std::unique_ptr<GNT40DevMode> devMode_;

private:
    /// Says that group `number` is stored but does not read (the stand-in
    /// keeps the printer's data as found and tells the user).
    void reportLostGroup(std::uint32_t number);

    struct KeptGroup {
        std::uint32_t number = 0;
        std::vector<std::uint8_t> bytes;
        std::shared_ptr<const GAttributeComposite> group;
        std::uint64_t used = 0; ///< when last answered, for dropping the older version
    };
    /// The room stored groups are read into, lent to one read at a time:
    /// requests read the same groups again and again.
    class ReadRoom {
    public:
        explicit ReadRoom(GDriverUIInstance& instance);
        ~ReadRoom();
        ReadRoom(const ReadRoom&) = delete;
        ReadRoom& operator=(const ReadRoom&) = delete;
        std::vector<std::uint8_t> bytes;

    private:
        static constexpr std::size_t keptRoom = 64 * 1024;
        GDriverUIInstance& instance_;
    };
    std::mutex roomMutex_;
    std::vector<std::uint8_t> readRoom_;
    std::mutex keptMutex_;
    std::vector<KeptGroup> kept_;
    std::uint64_t keptUses_ = 0;
    GKeptTrees keptTrees_{8};
};
