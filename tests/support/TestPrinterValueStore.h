#pragma once
// The value store the test platform hands out (createValueStore): every
// operation goes to the platform's printer-value operations for one
// per-printer object. An object stored under a number lives under the
// number's decimal text ("42"), so it can be read back by either.

#include "GValueStore.h"

class GDriverInstance;
class GOSFactory;

namespace drvtest {

class TestPrinterValueStore : public GValueStore {
public:
    /// Neither `factory` nor `instance` is owned; the factory must outlive
    /// the store.
    TestPrinterValueStore(GOSFactory& factory, GDriverInstance* instance)
        : factory_(factory), instance_(instance)
    {
    }
    ~TestPrinterValueStore() override;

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

    /// The name under which an object stored by number lives.
    static RWWString numberName(std::uint32_t number);

private:
    GOSFactory& factory_;
    GDriverInstance* instance_;
};

} // namespace drvtest
