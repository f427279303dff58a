#pragma once
// State shared by the virtual input and output streams. The state is sticky:
// after the first failure every further operation does nothing.

#include <cstdint>

class RWvios {
public:
    virtual ~RWvios() = default;

    /// 1 while no operation has failed.
    int good() const noexcept { return state_ == 0; }
    /// 1 once an operation failed (a bad value, a short read, a full sink).
    int fail() const noexcept { return (state_ & (failbit | badbit)) != 0; }
    /// 1 once the underlying byte stream failed.
    int bad() const noexcept { return (state_ & badbit) != 0; }
    /// 1 once a read met the end of the input.
    int eof() const noexcept { return (state_ & eofbit) != 0; }
    /// Forget every failure; the caller takes responsibility for the position.
    void clear() noexcept { state_ = 0; }
    explicit operator bool() const noexcept { return good(); }

    /// Marks the stream failed; used by restore code that meets a bad value.
    void setFail() noexcept { state_ |= failbit; }

protected:
    static constexpr std::uint8_t failbit = 1;
    static constexpr std::uint8_t badbit = 2;
    static constexpr std::uint8_t eofbit = 4;
    void setState(std::uint8_t bits) noexcept { state_ |= bits; }

private:
    std::uint8_t state_ = 0;
};
