#pragma once
// A counted array that either borrows its elements from its creator or owns
// them. Text codes, advance widths and escapements start out borrowing the
// caller's memory and take a private copy only before they change it, so
// recording a text run costs no copy unless the run is kept or rewritten.
//
// Not persistable; the classes that hold one store its elements themselves.

#include <algorithm>
#include <cstdint>
#include <new>

template <typename T> class GArrayBuffer {
public:
    /// Every field 0: no elements.
    GArrayBuffer() noexcept = default;
    /// Borrows `count` elements at `data` (null allowed when `count` is 0);
    /// they must outlive the holder or be made private first.
    static GArrayBuffer* borrow(T* data, std::uint32_t count) { return new GArrayBuffer(data, count, 0); }
    /// A new owning holder with a copy of `count` elements from `source`;
    /// null when the copy cannot be allocated.
    static GArrayBuffer* copyOf(const T* source, std::uint32_t count)
    {
        auto* holder = new (std::nothrow) GArrayBuffer;
        if (!holder || count == 0)
            return holder;
        T* copy = new (std::nothrow) T[count];
        if (!copy) {
            delete holder;
            return nullptr;
        }
        std::copy_n(source, count, copy);
        holder->data_ = copy;
        holder->count_ = count;
        holder->ownsData_ = 1;
        return holder;
    }
    /// A new owning holder of `count` zeros; null when out of memory.
    static GArrayBuffer* zeros(std::uint32_t count)
    {
        auto* holder = new (std::nothrow) GArrayBuffer;
        if (!holder || count == 0)
            return holder;
        T* data = new (std::nothrow) T[count]();
        if (!data) {
            delete holder;
            return nullptr;
        }
        holder->data_ = data;
        holder->count_ = count;
        holder->ownsData_ = 1;
        return holder;
    }

    GArrayBuffer(const GArrayBuffer&) = delete;
    GArrayBuffer& operator=(const GArrayBuffer&) = delete;
    /// Frees the elements when it owns them.
    ~GArrayBuffer()
    {
        if (ownsData_)
            delete[] data_;
    }

    /// 1 when the holder owns (and frees) its elements.
    std::int32_t ownsData() const noexcept { return ownsData_; }
    /// The first element; null when the count is 0.
    T* data() const noexcept { return data_; }
    std::uint32_t count() const noexcept { return count_; }
    /// Element `i`; 0 when `i` is not below the count.
    T at(std::uint32_t i) const noexcept { return i < count_ ? data_[i] : T{}; }

    /// Copies borrowed elements into memory of its own. False when that
    /// allocation fails; the holder then still borrows its old data.
    bool makePrivate() noexcept
    {
        if (count_ == 0 || ownsData_)
            return true;
        T* copy = new (std::nothrow) T[count_];
        if (!copy)
            return false;
        std::copy_n(data_, count_, copy);
        data_ = copy;
        ownsData_ = 1;
        return true;
    }
    /// Makes the holder private, then writes element `i` when it is below
    /// the count. Nothing is written into borrowed memory.
    void set(std::uint32_t i, T value) noexcept
    {
        if (makePrivate() && i < count_)
            data_[i] = value;
    }

private:
    GArrayBuffer(T* data, std::uint32_t count, std::int32_t owns) noexcept
        : ownsData_(count ? owns : 0), data_(count ? data : nullptr), count_(data ? count : 0)
    {
    }

    std::int32_t ownsData_ = 0;
    T* data_ = nullptr;
    std::uint32_t count_ = 0;
};
