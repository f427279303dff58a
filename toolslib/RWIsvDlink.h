#pragma once
// Link of an intrusive doubly linked list (RWTIsvDlist). A class derives
// from it to become an element; a link is in at most one list at a time.

template <class T> class RWTIsvDlist;

class RWIsvDlink {
public:
    RWIsvDlink() = default;
    /// A copy is not in any list.
    RWIsvDlink(const RWIsvDlink&) noexcept {}
    /// The list position belongs to the object, never to the value assigned to it.
    RWIsvDlink& operator=(const RWIsvDlink&) noexcept { return *this; }

    /// Neighbours, or null at the ends of the list (or outside any list).
    RWIsvDlink* next() const noexcept { return next_; }
    RWIsvDlink* prev() const noexcept { return prev_; }

private:
    template <class T> friend class RWTIsvDlist;

    RWIsvDlink* next_ = nullptr;
    RWIsvDlink* prev_ = nullptr;
};
