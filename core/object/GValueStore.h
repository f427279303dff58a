#pragma once
// A keyed store of 32-bit values, wide strings, byte blocks and persistable
// objects. The platform services hand out one over a printer's stored
// values (GOSFactory::createValueStore); a file-backed one keeps the same
// values in a file of its own, so a caller can put its settings in either
// place through this one interface.
//
// Values live under wide names; objects can also live under a 32-bit
// number. Whether a number and the equal name reach the same value is the
// implementation's business (the printer store uses the number's decimal
// text as the name).

#include "RWWString.h"

#include <cstdint>

class GObject;

class GValueStore {
public:
    virtual ~GValueStore();

    /// Store a named value, replacing what was there. 1 on success, 0 on
    /// failure; a failed store leaves the earlier value as it was unless
    /// the implementation documents otherwise.
    virtual int setDword(const RWWString& name, std::uint32_t value) = 0;
    virtual int setString(const RWWString& name, const RWWString& value) = 0;
    /// `size` bytes from `data` (which may be null when `size` is 0).
    virtual int setBinary(const RWWString& name, const void* data, std::uint32_t size) = 0;
    /// Store the stored form of `object` (not adopted; the caller keeps it)
    /// under a name or a number. 1 on success, 0 on failure or a null object.
    virtual int storeObject(const RWWString& name, const GObject* object) = 0;
    virtual int storeObject(const std::uint32_t& number, const GObject* object) = 0;

    /// The stored 32-bit value, or `defaultValue` when it is missing or of
    /// another kind.
    virtual std::uint32_t dword(const RWWString& name, std::uint32_t defaultValue) = 0;
    /// The stored string, or `defaultValue` when it is missing, empty or of
    /// another kind.
    virtual RWWString string(const RWWString& name, const RWWString& defaultValue) = 0;
    /// Two-call protocol. With a null `buffer` (or `size` 0): 1 and an upper
    /// bound of the stored size in `sizeOut`, or 0 when there is no value.
    /// With a buffer of at least that size: 1 and the bytes copied in
    /// `sizeOut`. Any other result is a failure; nothing is ever written
    /// past `size` bytes of `buffer`.
    virtual int binary(const RWWString& name, void* buffer, std::uint32_t size, std::uint32_t& sizeOut) = 0;
    /// A new object read back from the stored form (owned by the caller), or
    /// null when the value is missing, empty or damaged.
    virtual GObject* restoreObject(const RWWString& name) = 0;
    virtual GObject* restoreObject(const std::uint32_t& number) = 0;

protected:
    GValueStore() = default;
    GValueStore(const GValueStore&) = delete;
    GValueStore& operator=(const GValueStore&) = delete;
};
