#pragma once
// The value store over one printer's stored values: every operation goes to
// the platform services with the printer's driver instance. An object
// stored under a number lives under the number's decimal text, so it can
// be read back under that name, and the reverse.

#include "GValueStore.h"

class GDriverInstance;
class GOSFactory;

class GPrinterDataStore : public GValueStore {
public:
    /// Keeps `instance` (not owned) and the platform services in force now.
    explicit GPrinterDataStore(GDriverInstance* instance);
    /// Keeps `instance` and `platform` (neither owned); `platform` must
    /// outlive the store. For a platform that hands out stores over itself.
    GPrinterDataStore(GOSFactory& platform, GDriverInstance* instance);
    ~GPrinterDataStore() override;

    int setDword(const RWWString& name, std::uint32_t value) override;
    int setString(const RWWString& name, const RWWString& value) override;
    int setBinary(const RWWString& name, const void* data, std::uint32_t size) override;
    int storeObject(const RWWString& name, const GObject* object) override;
    int storeObject(const std::uint32_t& number, const GObject* object) override;
    std::uint32_t dword(const RWWString& name, std::uint32_t defaultValue) override;
    RWWString string(const RWWString& name, const RWWString& defaultValue) override;
    int binary(const RWWString& name, void* buffer, std::uint32_t size, std::uint32_t& sizeOut) override;
    GObject* restoreObject(const RWWString& name) override;
    GObject* restoreObject(const std::uint32_t& number) override;

    /// "42" for 42: unsigned decimal, no sign, leading zeros or separators.
    static RWWString numberName(std::uint32_t number);

private:
    GDriverInstance* instance_;
    GOSFactory* platform_;
};
