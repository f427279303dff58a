#pragma once
// Ordered vector of pointers to T, kept in insertion order. The vector does
// not own what it points to; only clearAndDestroy() deletes.
//
// As in the class library, the searching operations (index, contains,
// occurrencesOf, find, remove, removeAll) compare the objects pointed to,
// with T's operator== (or, for collectables without one, isEqual); a null
// element equals only a null argument. The ...Pointer forms compare the
// pointers themselves.

#include "RWBoundsErr.h"
#include "RWDefs.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

template <class T> class RWTPtrOrderedVector {
public:
    static constexpr std::size_t capacityIncrement = 64;

    using value_type = T*;
    using size_type = std::size_t;
    using const_iterator = typename std::vector<T*>::const_iterator;

    RWTPtrOrderedVector() = default;
    /// Starts with room for `capacity` elements.
    explicit RWTPtrOrderedVector(size_type capacity) { v_.reserve(capacity); }

    size_type entries() const noexcept { return v_.size(); }
    size_type size() const noexcept { return v_.size(); }
    bool isEmpty() const noexcept { return v_.empty(); }
    size_type capacity() const noexcept { return v_.capacity(); }
    void reserve(size_type n) { v_.reserve(n); }

    /// Element `i`; throws RWBoundsErr when `i` >= entries().
    T*& operator[](size_type i) { return v_[checked(i)]; }
    T* operator[](size_type i) const { return v_[checked(i)]; }
    /// Element `i` without a check; `i` must be < entries().
    T*& operator()(size_type i) noexcept { return v_[i]; }
    T* operator()(size_type i) const noexcept { return v_[i]; }
    /// First / last element; throw RWBoundsErr when empty.
    T* first() const { return v_[checked(0)]; }
    T* last() const { return v_[checked(v_.empty() ? 0 : v_.size() - 1)]; }

    /// Adds `a` (null allowed) at the end (insert is the same).
    void append(T* a) { insertAt(v_.size(), a); }
    void insert(T* a) { append(a); }
    void prepend(T* a) { insertAt(0, a); }
    /// Inserts `a` so that it becomes element `i`; throws RWBoundsErr when `i` > entries().
    void insertAt(size_type i, T* a)
    {
        if (i > v_.size())
            throw RWBoundsErr("RWTPtrOrderedVector: insert position " + std::to_string(i) + " past " +
                              std::to_string(v_.size()));
        if (v_.size() == v_.capacity())
            v_.reserve(v_.capacity() + capacityIncrement);
        v_.insert(v_.begin() + static_cast<std::ptrdiff_t>(i), a);
    }

    /// Position of the first element whose object equals `*a`, or RW_NPOS.
    size_type index(const T* a) const
    {
        auto it = std::find_if(v_.begin(), v_.end(), [a](const T* p) { return same(p, a); });
        return it == v_.end() ? RW_NPOS : static_cast<size_type>(it - v_.begin());
    }
    bool contains(const T* a) const { return index(a) != RW_NPOS; }
    size_type occurrencesOf(const T* a) const
    {
        return static_cast<size_type>(
            std::count_if(v_.begin(), v_.end(), [a](const T* p) { return same(p, a); }));
    }
    /// The first element whose object equals `*a`, or null.
    T* find(const T* a) const
    {
        size_type i = index(a);
        return i == RW_NPOS ? nullptr : v_[i];
    }
    /// Position of the pointer `a` itself, or RW_NPOS.
    size_type indexOfPointer(const T* a) const noexcept
    {
        auto it = std::find(v_.begin(), v_.end(), a);
        return it == v_.end() ? RW_NPOS : static_cast<size_type>(it - v_.begin());
    }

    /// Removes the first element whose object equals `*a` and returns it; null when none.
    T* remove(const T* a)
    {
        size_type i = index(a);
        return i == RW_NPOS ? nullptr : removeAt(i);
    }
    /// Removes the pointer `a` itself (first occurrence); returns it, or null when absent.
    T* removePointer(const T* a)
    {
        size_type i = indexOfPointer(a);
        return i == RW_NPOS ? nullptr : removeAt(i);
    }
    /// Removes every element whose object equals `*a`; returns how many were removed.
    size_type removeAll(const T* a)
    {
        auto it = std::remove_if(v_.begin(), v_.end(), [a](const T* p) { return same(p, a); });
        auto n = static_cast<size_type>(v_.end() - it);
        v_.erase(it, v_.end());
        return n;
    }
    /// Removes and returns element `i`; throws RWBoundsErr when `i` >= entries().
    T* removeAt(size_type i)
    {
        T* r = v_[checked(i)];
        v_.erase(v_.begin() + static_cast<std::ptrdiff_t>(i));
        return r;
    }
    T* removeFirst() { return removeAt(0); }
    T* removeLast() { return removeAt(v_.empty() ? 0 : v_.size() - 1); }

    /// Removes every element without deleting any; the capacity stays.
    void clear() noexcept { v_.clear(); }
    /// Deletes every object pointed to (each once, even when it appears
    /// several times) and empties the vector.
    void clearAndDestroy()
    {
        std::vector<T*> doomed;
        doomed.swap(v_);
        v_.reserve(doomed.capacity());
        std::sort(doomed.begin(), doomed.end(), std::less<T*>());
        doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
        for (T* p : doomed)
            delete p;
    }

    T* const* data() const noexcept { return v_.data(); }
    const_iterator begin() const noexcept { return v_.begin(); }
    const_iterator end() const noexcept { return v_.end(); }

private:
    static bool same(const T* p, const T* a)
    {
        if (p == a)
            return true;
        if (!p || !a)
            return false;
        if constexpr (requires { *p == *a; })
            return *p == *a;
        else
            return p->isEqual(a) != 0; // collectables compare through isEqual
    }

    size_type checked(size_type i) const
    {
        if (i >= v_.size())
            throw RWBoundsErr("RWTPtrOrderedVector: index " + std::to_string(i) + " out of range " +
                              std::to_string(v_.size()));
        return i;
    }

    std::vector<T*> v_;
};
