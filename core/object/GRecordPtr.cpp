/*
 * Keeps a record alive while handles point to it: a reference is taken on construction and copy,
 * passed on by a move, and given back through drop().
 */
#include "GRecordPtr.h"

#include "GRecord.h"

GRecordPtr::GRecordPtr(GRecord* record) noexcept : target_(record)
{
    if (target_)
        target_->addReference();
}

GRecordPtr::GRecordPtr(const GRecordPtr& other) noexcept : target_(other.target_)
{
    if (target_)
        target_->addReference();
}

GRecordPtr::GRecordPtr(GRecordPtr&& other) noexcept : target_(other.target_)
{
    other.target_ = nullptr;
}

GRecordPtr::~GRecordPtr()
{
    drop();
}

void GRecordPtr::drop() noexcept
{
    // The handle is emptied before the reference goes, so a record destructor that leads back here
    // finds no target.
    GRecord* old = target_;
    target_ = nullptr;
    if (old && old->removeReference() == 0)
        delete old;
}

GRecordPtr& GRecordPtr::operator=(const GRecordPtr& other) noexcept
{
    if (other.target_ == target_)
        return *this;
    // Take the new reference first: the old record may own the new one.
    GRecord* incoming = other.target_;
    if (incoming)
        incoming->addReference();
    drop();
    target_ = incoming;
    return *this;
}

GRecordPtr& GRecordPtr::operator=(GRecordPtr&& other) noexcept
{
    if (this != &other) {
        // `other` is emptied before drop(), since it may live inside the record that drop()
        // deletes.
        GRecord* incoming = other.target_;
        other.target_ = nullptr;
        drop();
        target_ = incoming;
    }
    return *this;
}
