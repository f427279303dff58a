#pragma once
// Link of an intrusive singly linked list (RWTIsvSlist). A class derives
// from it to become an element; a link is in at most one list at a time.

template <class T> class RWTIsvSlist;
template <class T> class RWTIsvSlistIterator;

class RWIsvSlink {
public:
    RWIsvSlink() = default;
    /// A copy is not in any list.
    RWIsvSlink(const RWIsvSlink&) noexcept {}
    /// The list position belongs to the object, never to the value assigned to it.
    RWIsvSlink& operator=(const RWIsvSlink&) noexcept { return *this; }

    /// The following link, or null at the end of the list (or outside any list).
    RWIsvSlink* next() const noexcept { return next_; }

private:
    template <class T> friend class RWTIsvSlist;
    template <class T> friend class RWTIsvSlistIterator;

    RWIsvSlink* next_ = nullptr;
};
