/*
 * Keeps one reference on the held command for as long as the handle points at it. A replaced or
 * dropped pointer leaves the handle before its reference is given up, so a command destructor that
 * reaches back to this handle no longer finds the dying command there.
 */
#include "GCommandRef.h"

#include "GCommand.h"

#include <utility>

GCommandRef::GCommandRef(GCommand* command) noexcept : command_(command)
{
    if (command_)
        command_->addReference();
}

GCommandRef::GCommandRef(const GCommandRef& other) noexcept : GCommandRef(other.command_) {}

GCommandRef::GCommandRef(GCommandRef&& other) noexcept : command_(std::exchange(other.command_, nullptr)) {}

GCommandRef::~GCommandRef()
{
    release();
}

GCommandRef& GCommandRef::operator=(const GCommandRef& other) noexcept
{
    if (other.command_ != command_) {
        GCommandRef keep(other); // `other` may be held only through this handle's command
        release();
        command_ = std::exchange(keep.command_, nullptr);
    }
    return *this;
}

GCommandRef& GCommandRef::operator=(GCommandRef&& other) noexcept
{
    if (this != &other) {
        // `other` is emptied before the release, because deleting the old command may destroy
        // `other` with it.
        GCommand* incoming = std::exchange(other.command_, nullptr);
        release();
        command_ = incoming;
    }
    return *this;
}

void GCommandRef::release() noexcept
{
    GCommand* old = std::exchange(command_, nullptr);
    if (old && old->removeReference() == 0)
        delete old;
}

GCommand* GCommandRef::exchange(GCommand* command) noexcept
{
    // Counting the new command first makes an exchange for the same command harmless: a count of 1
    // goes to 2 and back to 1, so null is returned.
    if (command)
        command->addReference();
    GCommand* old = std::exchange(command_, command);
    if (old && old->removeReference() == 0)
        return old;
    return nullptr;
}
