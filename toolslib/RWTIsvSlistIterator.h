#pragma once
// Iterator over an RWTIsvSlist in the class library's style: each call of
// operator() steps to the next element. It can remove the element it stands
// on and go on iterating. Changing the list by other means while an
// iterator is in use invalidates the iterator.

#include "RWBoundsErr.h"
#include "RWTIsvSlist.h"

template <class T> class RWTIsvSlistIterator {
public:
    /// Starts before the first element of `list`, which must outlive the iterator.
    explicit RWTIsvSlistIterator(RWTIsvSlist<T>& list) noexcept : list_(&list) {}

    /// Steps to the next element and returns it; null once past the last one.
    T* operator()() noexcept
    {
        switch (state_) {
        case State::start:
            before_ = nullptr;
            cur_ = list_->head_;
            break;
        case State::on:
            before_ = cur_;
            cur_ = cur_->next_;
            break;
        case State::removed:
            cur_ = before_ ? before_->next_ : list_->head_;
            break;
        case State::end:
            return nullptr;
        }
        state_ = cur_ ? State::on : State::end;
        return static_cast<T*>(cur_);
    }
    /// Steps to the next element; false once past the last one.
    bool operator++() noexcept { return (*this)() != nullptr; }

    /// The element the iterator stands on; throws RWBoundsErr when it stands
    /// on none (before the start, past the end, or after remove()).
    T* key() const
    {
        if (state_ != State::on)
            throw RWBoundsErr("RWTIsvSlistIterator: no current element");
        return static_cast<T*>(cur_);
    }

    /// Unlinks the current element and returns it (not deleted); the next
    /// step yields the element that followed it. Null when there is no
    /// current element.
    T* remove() noexcept
    {
        if (state_ != State::on)
            return nullptr;
        T* removed = list_->unlink(before_, cur_);
        cur_ = nullptr;
        state_ = State::removed;
        return removed;
    }

    /// Starts again before the first element (of `list` when given).
    void reset() noexcept
    {
        state_ = State::start;
        before_ = cur_ = nullptr;
    }
    void reset(RWTIsvSlist<T>& list) noexcept
    {
        list_ = &list;
        reset();
    }

private:
    enum class State { start, on, removed, end };

    RWTIsvSlist<T>* list_;
    RWIsvSlink* before_ = nullptr;
    RWIsvSlink* cur_ = nullptr;
    State state_ = State::start;
};
