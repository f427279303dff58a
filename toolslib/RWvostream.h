#pragma once
// Abstract virtual output stream: typed values written in one of three
// encodings over a narrow standard stream. Only fixed-width types can be
// written; `long`, `size_t` and `wchar_t` are refused at compile time.

#include "RWStreamFormat.h"
#include "RWvios.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class RWStoreTable;

class RWvostream : public RWvios {
public:
    ~RWvostream() override;
    RWvostream(const RWvostream&) = delete;
    RWvostream& operator=(const RWvostream&) = delete;

    RWStreamFormat format() const noexcept { return format_; }

    RWvostream& operator<<(char v) { putUnsigned(static_cast<std::uint8_t>(v), 1); return *this; }
    RWvostream& operator<<(signed char v) { putSigned(v, 1); return *this; }
    RWvostream& operator<<(unsigned char v) { putUnsigned(v, 1); return *this; }
    RWvostream& operator<<(std::int16_t v) { putSigned(v, 2); return *this; }
    RWvostream& operator<<(std::uint16_t v) { putUnsigned(v, 2); return *this; }
    RWvostream& operator<<(std::int32_t v) { putSigned(v, 4); return *this; }
    RWvostream& operator<<(std::uint32_t v) { putUnsigned(v, 4); return *this; }
    RWvostream& operator<<(float v) { putFloat(v); return *this; }
    RWvostream& operator<<(double v) { putDouble(v); return *this; }
    RWvostream& operator<<(bool) = delete;
    RWvostream& operator<<(long) = delete;
    RWvostream& operator<<(unsigned long) = delete;
    RWvostream& operator<<(wchar_t) = delete;
    RWvostream& operator<<(const char*) = delete;

    /// Arrays: the reader must ask for the same count.
    void put(const char* p, std::size_t n);
    void put(const std::uint8_t* p, std::size_t n);
    void put(const std::int16_t* p, std::size_t n);
    void put(const std::uint16_t* p, std::size_t n);
    void put(const std::int32_t* p, std::size_t n);
    void put(const std::uint32_t* p, std::size_t n);
    void put(const float* p, std::size_t n);

    /// Pushes buffered bytes to the narrow stream.
    void flush();

    // Framing support for polymorphic records (used by RWCollectable).
    /// Starts capturing everything written until the matching endCapture.
    void beginCapture();
    /// Ends the innermost capture and returns what was written meanwhile.
    std::string endCapture();
    /// Writes bytes already encoded in this stream's format.
    void putEncoded(const std::string& bytes) { emit(bytes.data(), bytes.size()); }
    /// Identity table of the store operation in progress, or null.
    RWStoreTable* storeTable() const noexcept { return table_; }
    void setStoreTable(RWStoreTable* t) noexcept { table_ = t; }

protected:
    RWvostream(std::ostream& os, RWStreamFormat format);

    virtual void putUnsigned(std::uint32_t v, unsigned width) = 0;
    virtual void putSigned(std::int32_t v, unsigned width) = 0;
    virtual void putFloat(float v) = 0;
    virtual void putDouble(double v) = 0;
    virtual void putBytes(const std::uint8_t* p, std::size_t n) = 0;

    /// Writes encoded bytes to the innermost capture or to the narrow stream.
    void emit(const char* p, std::size_t n);

private:
    std::ostream& os_;
    RWStreamFormat format_;
    std::vector<std::string> captures_;
    RWStoreTable* table_ = nullptr;
};
