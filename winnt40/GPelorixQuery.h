#pragma once
// One installed-options query through the maker's network agent. The query
// writes a sentinel into a printer-data value for every fact it wants,
// raises the request flag, wakes the agent with two messages and reads back
// what the agent wrote, turning each answer into a setting of group 228 of
// the configuration. The agent is any program owning a "qvpelorix" window:
// everything it writes is bounded and checked before use.

#include "GProviderQuery.h"

#include "RWCString.h"
#include "RWWString.h"

#include "winshim/types.h"

#include <cstdint>
#include <string>
#include <vector>

class GAttributeComposite;
class GConfiguration;
class GObject;
class GPelorixProvider;

class GPelorixQuery : public GProviderQuery {
public:
    /// Result codes.
    static constexpr std::uint16_t done = 0, unreadable = 1, noHandler = 6, modelRefused = 8, noAgent = 602;
    /// The memory answer in bytes per megabyte unit of range 202.
    static constexpr std::uint32_t memoryDivisor = 10485;
    /// Numbers of one %d range that are asked at most.
    static constexpr int maxNumbers = 64;

    /// Opens the printer with full access (a failure leaves no handle),
    /// names the agent, clears the request flag and keeps an answered model.
    GPelorixQuery(GPelorixProvider* provider, GDriverInstance* instance, const RWCString& providerName,
                  const RWWString& text);
    ~GPelorixQuery() override;

    /// 1 when the agent reported a model name.
    int test() const override;
    int hasModelName() const { return test(); }
    std::uint16_t run(GConfiguration* target, std::uint32_t value) override;

    HANDLE printerHandle() const noexcept { return printer_; }
    const RWCString& modelName() { return secondText(); }

    // ---- Handlers, one per item kind: phase 0 asks, phase 1 reads back -----------------
    using Handler = std::uint16_t (GPelorixQuery::*)(GObject* item, int phase);
    struct HandlerEntry {
        std::uint32_t key;
        std::uint32_t classId;
        Handler handler;
    };
    /// The table, ended by a zero entry.
    static const HandlerEntry handlers[];

    std::uint16_t dispatch(GObject* item, int phase);
    std::uint16_t modelGroup(GObject* item, int phase);
    std::uint16_t availableMemory(GObject* item, int phase);
    std::uint16_t secondMediaPath(GObject* item, int phase);
    std::uint16_t memorySize(GObject* item, int phase);
    std::uint16_t zeltMode(GObject* item, int phase);
    std::uint16_t paperDevices(GObject* item, int phase);
    std::uint16_t mediaNames(GObject* item, int phase);
    std::uint16_t diskCount(GObject* item, int phase);
    std::uint16_t heldJobs(GObject* item, int phase);

private:
    bool writeString(const std::u16string& name, const std::u16string& text);
    bool writeDword(const std::u16string& name, DWORD value);
    bool writeBinary(const std::u16string& name, const std::vector<std::uint8_t>& bytes);
    /// A REG_SZ value (NULs at its end dropped); false when missing, of
    /// another type or longer than a bound.
    bool readString(const std::u16string& name, std::u16string& text);
    bool readDword(const std::u16string& name, DWORD& value);
    bool readBinary(const std::u16string& name, std::vector<std::uint8_t>& bytes);
    /// The numbers of range `key` of the target (at most maxNumbers).
    std::vector<int> numbers(std::uint32_t key) const;
    /// The children's results folded: the last other than 0 and 6, else 0.
    std::uint16_t children(GObject* group, int phase);

    HANDLE printer_ = nullptr;
    RWWString printerName_;
    RWCString providerName_;
    GConfiguration* target_ = nullptr;
    std::uint32_t value_ = 0;
};
