#pragma once
// Describes one named value: a wide name, a 32-bit code and a byte string
// of data. The printer-interface module writes each descriptor with
// non-empty data as a binary registry value named by the descriptor.
//
// Stored form: the GObject part, u32 version (1), the name (u32 length in
// UTF-16 units, then 2 bytes a unit), s32 code, the data (u32 length, then
// the bytes).

#include "GClassRegistration.h"
#include "GObject.h"
#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>

class GPMLDescriptor : public GObject {
    GOBJECT_DECLARE(GPMLDescriptor)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, a fresh serial, empty name, code 0, empty data.
    GPMLDescriptor();
    /// Empty data.
    GPMLDescriptor(const RWWString& name, std::int32_t code);
    GPMLDescriptor(const RWWString& name, std::int32_t code, const RWCString& data);
    /// Copies key, serial, name, code and data.
    GPMLDescriptor(const GPMLDescriptor& other);
    GPMLDescriptor& operator=(const GPMLDescriptor& other);
    ~GPMLDescriptor() override;

    const RWWString& name() const noexcept { return name_; }
    RWWString& name() noexcept { return name_; }
    std::int32_t code() const noexcept { return code_; }
    /// The value bytes.
    const RWCString& data() const noexcept { return data_; }
    RWCString& data() noexcept { return data_; }
    void setName(const RWWString& name, std::int32_t code);
    void setData(const RWCString& data);

    /// True when this name orders before the other's (exact comparison by
    /// UTF-16 code unit).
    bool operator<(const GPMLDescriptor& other) const noexcept;

    /// The GObject part + 2 x name length + data length + 16.
    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused version word; otherwise reads name, code and
    /// data. A source that fails part way leaves the record as it was.
    GSTORED_FORM

    /// 1 for the same class id, equal keys and equal names; code and data
    /// are not compared.
    int equalTo(const GObject* other) const override;

private:
    RWWString name_;
    std::int32_t code_ = 0;
    RWCString data_;
};
