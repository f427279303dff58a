#pragma once
// Intrusive doubly linked list of T, where T derives from RWIsvDlink. The
// list never owns its elements: removing an element (or destroying the
// list) leaves it alive, and only clearAndDestroy() deletes. A link can be
// in one list at a time; inserting a link that is visibly linked already
// throws RWInternalErr (a program error, not a data error).

#include "RWBoundsErr.h"
#include "RWInternalErr.h"
#include "RWIsvDlink.h"

#include <cstddef>
#include <iterator>
#include <string>

template <class T> class RWTIsvDlist {
public:
    /// Bidirectional iterator yielding T*, for range-for. Removing the
    /// element an iterator stands on invalidates it.
    class iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T**;
        using reference = T*;

        iterator() = default;
        iterator(const RWTIsvDlist* list, RWIsvDlink* l) noexcept : list_(list), l_(l) {}
        T* operator*() const noexcept { return static_cast<T*>(l_); }
        iterator& operator++() noexcept
        {
            l_ = l_->next_;
            return *this;
        }
        iterator operator++(int) noexcept
        {
            iterator r = *this;
            ++*this;
            return r;
        }
        iterator& operator--() noexcept
        {
            l_ = l_ ? l_->prev_ : list_->tail_;
            return *this;
        }
        iterator operator--(int) noexcept
        {
            iterator r = *this;
            --*this;
            return r;
        }
        bool operator==(const iterator& o) const noexcept { return l_ == o.l_; }

    private:
        const RWTIsvDlist* list_ = nullptr;
        RWIsvDlink* l_ = nullptr;
    };

    RWTIsvDlist() = default;
    RWTIsvDlist(const RWTIsvDlist&) = delete;
    RWTIsvDlist& operator=(const RWTIsvDlist&) = delete;
    RWTIsvDlist(RWTIsvDlist&& o) noexcept : head_(o.head_), tail_(o.tail_), n_(o.n_)
    {
        o.head_ = o.tail_ = nullptr;
        o.n_ = 0;
    }
    /// Does not touch the elements: they may already be gone.
    ~RWTIsvDlist() = default;

    std::size_t entries() const noexcept { return n_; }
    bool isEmpty() const noexcept { return n_ == 0; }
    /// First / last element, or null when empty.
    T* first() const noexcept { return static_cast<T*>(head_); }
    T* last() const noexcept { return static_cast<T*>(tail_); }
    /// Neighbours of `a` (an element of this list), or null at the ends.
    T* next(const T* a) const noexcept { return static_cast<T*>(toLink(a)->next_); }
    T* prev(const T* a) const noexcept { return static_cast<T*>(toLink(a)->prev_); }
    /// Element at position `i`; throws RWBoundsErr when `i` >= entries().
    T* at(std::size_t i) const
    {
        if (i >= n_)
            throw RWBoundsErr("RWTIsvDlist: index " + std::to_string(i) + " out of range " +
                              std::to_string(n_));
        RWIsvDlink* l = head_;
        while (i--)
            l = l->next_;
        return static_cast<T*>(l);
    }

    /// Adds `a` at the end (insert is the same). A null pointer is ignored.
    void append(T* a) { linkBetween(a, tail_, nullptr); }
    void insert(T* a) { append(a); }
    /// Adds `a` at the front. A null pointer is ignored.
    void prepend(T* a) { linkBetween(a, nullptr, head_); }
    /// Inserts `a` right after `where`, or at the front when `where` is null.
    /// `where` must be in this list (RWInternalErr when it visibly is not).
    void insertAfter(T* where, T* a)
    {
        if (!where)
            return prepend(a);
        RWIsvDlink* w = where;
        checkMember(w);
        linkBetween(a, w, w->next_);
    }
    /// Inserts `a` right before `where`, or at the end when `where` is null.
    void insertBefore(T* where, T* a)
    {
        if (!where)
            return append(a);
        RWIsvDlink* w = where;
        checkMember(w);
        linkBetween(a, w->prev_, w);
    }

    /// Removes `a` and returns it; null when `a` is null or visibly not in
    /// this list. Constant time: a link from the middle of another list is
    /// not detected and must not be passed.
    T* remove(T* a) noexcept
    {
        RWIsvDlink* l = a;
        if (!l || !isMember(l))
            return nullptr;
        (l->prev_ ? l->prev_->next_ : head_) = l->next_;
        (l->next_ ? l->next_->prev_ : tail_) = l->prev_;
        l->next_ = l->prev_ = nullptr;
        --n_;
        return a;
    }
    /// Removes and returns the first / last element; null when empty.
    T* get() noexcept { return removeFirst(); }
    T* removeFirst() noexcept { return remove(first()); }
    T* removeLast() noexcept { return remove(last()); }

    /// True when `a` is an element of this list (walks the list).
    bool contains(const T* a) const noexcept
    {
        for (RWIsvDlink* l = head_; l; l = l->next_)
            if (l == toLink(a))
                return true;
        return false;
    }

    /// Calls `fn(element)` on each element in order. `fn` must not change the list.
    template <class Fn> void forEach(Fn fn) const
    {
        for (RWIsvDlink* l = head_; l; l = l->next_)
            fn(static_cast<T*>(l));
    }

    /// Unlinks every element without deleting any.
    void clear() noexcept
    {
        for (RWIsvDlink* l = head_; l;) {
            RWIsvDlink* next = l->next_;
            l->next_ = l->prev_ = nullptr;
            l = next;
        }
        head_ = tail_ = nullptr;
        n_ = 0;
    }
    /// Deletes every element and empties the list.
    void clearAndDestroy()
    {
        RWIsvDlink* l = head_;
        head_ = tail_ = nullptr;
        n_ = 0;
        while (l) {
            RWIsvDlink* next = l->next_;
            l->next_ = l->prev_ = nullptr;
            delete static_cast<T*>(l);
            l = next;
        }
    }

    iterator begin() const noexcept { return iterator(this, head_); }
    iterator end() const noexcept { return iterator(this, nullptr); }

private:
    static const RWIsvDlink* toLink(const T* a) noexcept { return a; }

    bool isMember(const RWIsvDlink* l) const noexcept
    {
        return (l->prev_ ? l->prev_->next_ == l : head_ == l) &&
               (l->next_ ? l->next_->prev_ == l : tail_ == l);
    }
    void checkMember(const RWIsvDlink* l) const
    {
        if (!isMember(l))
            throw RWInternalErr("RWTIsvDlist: position is not in this list");
    }
    void linkBetween(T* a, RWIsvDlink* before, RWIsvDlink* after)
    {
        RWIsvDlink* l = a;
        if (!l)
            return;
        if (l->next_ || l->prev_ || l == head_)
            throw RWInternalErr("RWTIsvDlist: link is already in a list");
        l->prev_ = before;
        l->next_ = after;
        (before ? before->next_ : head_) = l;
        (after ? after->prev_ : tail_) = l;
        ++n_;
    }

    RWIsvDlink* head_ = nullptr;
    RWIsvDlink* tail_ = nullptr;
    std::size_t n_ = 0;
};
