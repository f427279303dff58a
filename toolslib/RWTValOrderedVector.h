#pragma once
// Ordered vector of values, kept in insertion order. Elements are compared
// with T's operator==. Capacity grows in steps of `capacityIncrement`
// elements, as the class library's vectors do, so capacity() is
// predictable.

#include "RWBoundsErr.h"
#include "RWDefs.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

template <class T> class RWTValOrderedVector {
public:
    static constexpr std::size_t capacityIncrement = 64;

    using value_type = T;
    using size_type = std::size_t;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    RWTValOrderedVector() = default;
    /// Starts with room for `capacity` elements.
    explicit RWTValOrderedVector(size_type capacity) { v_.reserve(capacity); }

    size_type entries() const noexcept { return v_.size(); }
    size_type size() const noexcept { return v_.size(); }
    bool isEmpty() const noexcept { return v_.empty(); }
    size_type capacity() const noexcept { return v_.capacity(); }
    /// Makes room for at least `n` elements (never shrinks).
    void reserve(size_type n) { v_.reserve(n); }

    /// Element `i`; throws RWBoundsErr when `i` >= entries().
    T& operator[](size_type i) { return v_[checked(i)]; }
    const T& operator[](size_type i) const { return v_[checked(i)]; }
    /// Element `i` without a check; `i` must be < entries().
    T& operator()(size_type i) noexcept { return v_[i]; }
    const T& operator()(size_type i) const noexcept { return v_[i]; }
    /// First / last element; throw RWBoundsErr when empty.
    const T& first() const { return v_[checked(0)]; }
    const T& last() const { return v_[checked(v_.empty() ? 0 : v_.size() - 1)]; }

    /// Adds `a` at the end (insert is the same).
    void append(const T& a) { insertAt(v_.size(), a); }
    void insert(const T& a) { append(a); }
    void prepend(const T& a) { insertAt(0, a); }
    /// Inserts `a` so that it becomes element `i`; throws RWBoundsErr when `i` > entries().
    void insertAt(size_type i, const T& a)
    {
        if (i > v_.size())
            throw RWBoundsErr("RWTValOrderedVector: insert position " + std::to_string(i) + " past " +
                              std::to_string(v_.size()));
        if (v_.size() == v_.capacity()) {
            T copy(a); // `a` may be an element of this vector
            v_.reserve(v_.capacity() + capacityIncrement);
            v_.insert(v_.begin() + static_cast<std::ptrdiff_t>(i), std::move(copy));
        } else {
            v_.insert(v_.begin() + static_cast<std::ptrdiff_t>(i), a);
        }
    }

    /// Position of the first element equal to `a`, or RW_NPOS.
    size_type index(const T& a) const
    {
        auto it = std::find(v_.begin(), v_.end(), a);
        return it == v_.end() ? RW_NPOS : static_cast<size_type>(it - v_.begin());
    }
    bool contains(const T& a) const { return index(a) != RW_NPOS; }
    size_type occurrencesOf(const T& a) const
    {
        return static_cast<size_type>(std::count(v_.begin(), v_.end(), a));
    }

    /// Removes the first element equal to `a`; false when there is none.
    bool remove(const T& a)
    {
        size_type i = index(a);
        if (i == RW_NPOS)
            return false;
        v_.erase(v_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    /// Removes every element equal to `a`; returns how many were removed.
    size_type removeAll(const T& a)
    {
        T key(a); // `a` may be an element of this vector
        auto it = std::remove(v_.begin(), v_.end(), key);
        auto n = static_cast<size_type>(v_.end() - it);
        v_.erase(it, v_.end());
        return n;
    }
    /// Removes and returns element `i`; throws RWBoundsErr when `i` >= entries().
    T removeAt(size_type i)
    {
        auto at = v_.begin() + static_cast<std::ptrdiff_t>(checked(i));
        T r = std::move(*at);
        v_.erase(at);
        return r;
    }
    /// Remove and return the first / last element; throw RWBoundsErr when empty.
    T removeFirst() { return removeAt(0); }
    T removeLast() { return removeAt(v_.empty() ? 0 : v_.size() - 1); }

    /// Removes every element; the capacity stays.
    void clear() noexcept { v_.clear(); }

    const T* data() const noexcept { return v_.data(); }
    iterator begin() noexcept { return v_.begin(); }
    iterator end() noexcept { return v_.end(); }
    const_iterator begin() const noexcept { return v_.begin(); }
    const_iterator end() const noexcept { return v_.end(); }

    friend bool operator==(const RWTValOrderedVector& a, const RWTValOrderedVector& b)
    {
        return a.v_ == b.v_;
    }

private:
    size_type checked(size_type i) const
    {
        if (i >= v_.size()) [[unlikely]]
            outOfRange(i, v_.size());
        return i;
    }
    [[noreturn, gnu::noinline, gnu::cold]] static void outOfRange(size_type i, size_type n)
    {
        throw RWBoundsErr("RWTValOrderedVector: index " + std::to_string(i) + " out of range " +
                          std::to_string(n));
    }

    std::vector<T> v_;
};
