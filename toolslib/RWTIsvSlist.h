#pragma once
// Intrusive singly linked list of T, where T derives from RWIsvSlink. The
// list never owns its elements: removing an element (or destroying the
// list) leaves it alive, and only clearAndDestroy() deletes. A link can be
// in one list at a time; inserting a link that is visibly linked already
// throws RWInternalErr (a program error, not a data error).

#include "RWBoundsErr.h"
#include "RWDefs.h"
#include "RWInternalErr.h"
#include "RWIsvSlink.h"

#include <concepts>
#include <cstddef>
#include <iterator>
#include <string>

template <class T> class RWTIsvSlist {
public:
    /// Forward iterator yielding T*, for range-for. Removing the element an
    /// iterator stands on invalidates it; RWTIsvSlistIterator can remove safely.
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T**;
        using reference = T*;

        iterator() = default;
        explicit iterator(RWIsvSlink* l) noexcept : l_(l) {}
        T* operator*() const noexcept { return static_cast<T*>(l_); }
        iterator& operator++() noexcept
        {
            l_ = l_->next();
            return *this;
        }
        iterator operator++(int) noexcept
        {
            iterator r = *this;
            ++*this;
            return r;
        }
        bool operator==(const iterator&) const = default;

    private:
        RWIsvSlink* l_ = nullptr;
    };

    RWTIsvSlist() = default;
    RWTIsvSlist(const RWTIsvSlist&) = delete;
    RWTIsvSlist& operator=(const RWTIsvSlist&) = delete;
    RWTIsvSlist(RWTIsvSlist&& o) noexcept : head_(o.head_), tail_(o.tail_), n_(o.n_)
    {
        o.head_ = o.tail_ = nullptr;
        o.n_ = 0;
    }
    /// Does not touch the elements: they may already be gone.
    ~RWTIsvSlist() = default;

    std::size_t entries() const noexcept { return n_; }
    bool isEmpty() const noexcept { return n_ == 0; }
    /// First / last element, or null when empty.
    T* first() const noexcept { return static_cast<T*>(head_); }
    T* last() const noexcept { return static_cast<T*>(tail_); }
    /// Element at position `i`; throws RWBoundsErr when `i` >= entries().
    T* at(std::size_t i) const
    {
        if (i >= n_)
            throw RWBoundsErr("RWTIsvSlist: index " + std::to_string(i) + " out of range " +
                              std::to_string(n_));
        RWIsvSlink* l = head_;
        while (i--)
            l = l->next_;
        return static_cast<T*>(l);
    }

    /// Adds `a` at the end (insert is the same). A null pointer is ignored.
    void append(T* a)
    {
        if (!a)
            return;
        checkUnlinked(a);
        if (tail_)
            tail_->next_ = a;
        else
            head_ = a;
        tail_ = a;
        ++n_;
    }
    void insert(T* a) { append(a); }
    /// Adds `a` at the front. A null pointer is ignored.
    void prepend(T* a)
    {
        if (!a)
            return;
        checkUnlinked(a);
        RWIsvSlink* l = a;
        l->next_ = head_;
        head_ = l;
        if (!tail_)
            tail_ = a;
        ++n_;
    }
    /// Inserts `a` so that it becomes element `i`; throws RWBoundsErr when
    /// `i` > entries(). A null pointer is ignored.
    void insertAt(std::size_t i, T* a)
    {
        if (i > n_)
            throw RWBoundsErr("RWTIsvSlist: insert position " + std::to_string(i) + " past " +
                              std::to_string(n_));
        if (!a)
            return;
        if (i == 0)
            return prepend(a);
        if (i == n_)
            return append(a);
        checkUnlinked(a);
        RWIsvSlink* before = head_;
        while (--i)
            before = before->next_;
        RWIsvSlink* l = a;
        l->next_ = before->next_;
        before->next_ = l;
        ++n_;
    }

    /// Removes and returns the first element; null when empty.
    T* get() noexcept { return removeFirst(); }
    T* removeFirst() noexcept
    {
        if (!head_)
            return nullptr;
        return unlink(nullptr, head_);
    }
    /// Removes and returns the last element (walks the list); null when empty.
    T* removeLast() noexcept
    {
        if (!head_)
            return nullptr;
        RWIsvSlink* before = nullptr;
        for (RWIsvSlink* l = head_; l != tail_; l = l->next_)
            before = l;
        return unlink(before, tail_);
    }
    /// Removes `a` when it is in this list; returns it, or null when absent.
    T* remove(const T* a) noexcept
    {
        RWIsvSlink* before = nullptr;
        for (RWIsvSlink* l = head_; l; before = l, l = l->next_)
            if (l == static_cast<const RWIsvSlink*>(a))
                return unlink(before, l);
        return nullptr;
    }
    /// Removes and returns the first element for which `pred(element)` holds; null when none.
    template <std::predicate<T*> Pred> T* remove(Pred pred)
    {
        RWIsvSlink* before = nullptr;
        for (RWIsvSlink* l = head_; l; before = l, l = l->next_)
            if (pred(static_cast<T*>(l)))
                return unlink(before, l);
        return nullptr;
    }
    /// As remove(pred), with the class library's callback form.
    T* remove(RWBoolean (*test)(const T*, void*), void* user)
    {
        return remove([&](T* t) { return test(t, user) != 0; });
    }

    /// True when `a` is an element of this list.
    bool contains(const T* a) const noexcept
    {
        for (RWIsvSlink* l = head_; l; l = l->next_)
            if (l == static_cast<const RWIsvSlink*>(a))
                return true;
        return false;
    }
    /// First element for which `pred(element)` holds, or null.
    template <std::predicate<T*> Pred> T* find(Pred pred) const
    {
        for (RWIsvSlink* l = head_; l; l = l->next_)
            if (pred(static_cast<T*>(l)))
                return static_cast<T*>(l);
        return nullptr;
    }

    /// Calls `fn(element)` on each element in order. `fn` must not change the list.
    template <class Fn> void forEach(Fn fn) const
    {
        for (RWIsvSlink* l = head_; l; l = l->next_)
            fn(static_cast<T*>(l));
    }
    /// As forEach, with the class library's callback form.
    void apply(void (*fn)(T*, void*), void* user) const
    {
        forEach([&](T* t) { fn(t, user); });
    }

    /// Unlinks every element without deleting any.
    void clear() noexcept
    {
        for (RWIsvSlink* l = head_; l;) {
            RWIsvSlink* next = l->next_;
            l->next_ = nullptr;
            l = next;
        }
        head_ = tail_ = nullptr;
        n_ = 0;
    }
    /// Deletes every element and empties the list.
    void clearAndDestroy()
    {
        RWIsvSlink* l = head_;
        head_ = tail_ = nullptr;
        n_ = 0;
        while (l) {
            RWIsvSlink* next = l->next_;
            l->next_ = nullptr;
            delete static_cast<T*>(l);
            l = next;
        }
    }

    iterator begin() const noexcept { return iterator(head_); }
    iterator end() const noexcept { return iterator(); }

private:
    template <class U> friend class RWTIsvSlistIterator;

    void checkUnlinked(const RWIsvSlink* a) const
    {
        if (a->next_ || a == tail_)
            throw RWInternalErr("RWTIsvSlist: link is already in a list");
    }
    /// Unlinks `l`, whose predecessor is `before` (null for the head).
    T* unlink(RWIsvSlink* before, RWIsvSlink* l) noexcept
    {
        if (before)
            before->next_ = l->next_;
        else
            head_ = l->next_;
        if (tail_ == l)
            tail_ = before;
        l->next_ = nullptr;
        --n_;
        return static_cast<T*>(l);
    }

    RWIsvSlink* head_ = nullptr;
    RWIsvSlink* tail_ = nullptr;
    std::size_t n_ = 0;
};
