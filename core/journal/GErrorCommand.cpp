/*
 * Wraps a failed command together with its 16-bit result code. The failed command is held through
 * a counted reference, so copies of the error share it and the last holder deletes it. The stored
 * form writes a presence flag ahead of the optional record, and restoring uses that flag to decide
 * whether to read a child.
 */
#include "GErrorCommand.h"

#include "GPeripheral.h"
#include "GStoredFields.h"
#include "RWCollectable.h"

#include <utility>

GOBJECT_DEFINE(GErrorCommand)

GErrorCommand::GErrorCommand() = default;

GErrorCommand::GErrorCommand(const std::uint32_t& key) : GCommand(key) {}

GErrorCommand::GErrorCommand(std::uint16_t code, GCommand* failedCommand, const std::uint32_t& key)
    : GCommand(key), code_(code), failed_(failedCommand)
{
}

GErrorCommand::GErrorCommand(const GErrorCommand& other) = default;

GErrorCommand& GErrorCommand::operator=(const GErrorCommand& other)
{
    if (this != &other) {
        GCommand::operator=(other);
        code_ = other.code_;
        failed_ = other.failed_;
    }
    return *this;
}

GErrorCommand::~GErrorCommand() = default;

GErrorCommand& GErrorCommand::setErrorCode(std::uint16_t code) noexcept
{
    code_ = code;
    return *this;
}

std::uint16_t GErrorCommand::exchangeErrorCode(std::uint16_t code) noexcept
{
    return std::exchange(code_, code);
}

void GErrorCommand::setFailedCommand(GCommand* command)
{
    failed_ = GCommandRef(command);
}

GCommand* GErrorCommand::takeFailedCommand()
{
    // Fetched before the exchange clears the field, since afterwards the pointer could no longer
    // be reached from here.
    GCommand* command = failed_.get();
    (void)failed_.exchange(nullptr); // a last reference is handed over undeleted
    return command;
}

std::uint32_t GErrorCommand::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // The 10 is version (4), code (2) and presence flag (4).
    std::uint32_t size = GCommand::binaryStoreSize() + 10;
    if (failed_)
        size += RWCollectable::recordStoreSize(failed_.get());
    return size;
}

template <typename Out> void GErrorCommand::saveParts(Out& out) const
{
    GCommand::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, code_);
    gstored::put(out, std::int32_t{failed_ ? 1 : 0});
    if (failed_)
        out << static_cast<const RWCollectable*>(failed_.get());
}

template <typename In> void GErrorCommand::restoreParts(In& in)
{
    GCommand::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Both values are read before either field changes, so a failed read leaves the old code and
    // failed command together.
    std::uint16_t code = 0;
    std::int32_t present = 0;
    if (!gstored::get(in, code) || !gstored::get(in, present))
        return;
    code_ = code;
    // The old command goes even when no new one follows; a flag other than 1 ends the restore with
    // none held.
    failed_.release();
    if (present != 1)
        return;
    // Taken before the child is read, so that a rejected object can be struck from the stream's
    // restored objects before it is deleted.
    std::size_t mark = RWCollectable::restoreMark(in);
    GObject* object = GObject::restoreChild(in, GObject::Holding::counted);
    if (!object)
        return;
    if (auto* command = dynamic_cast<GCommand*>(object)) {
        failed_ = GCommandRef(command);
    } else if (object->references() == 0) {
        // Read just now and not a command: nothing else refers to it.
        RWCollectable::forgetRestoredSince(in, mark);
        delete object;
    }
}

GSTORED_FORM_DEFINE(GErrorCommand)

int GErrorCommand::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GErrorCommand*>(other);
    if (!o || other->isA() != isA() || !GCommand::equalTo(other))
        return 0;
    // Failed commands are compared by identity, not content: two separate but equal ones make the
    // errors unequal.
    return o->code_ == code_ && o->failed_.get() == failed_.get() ? 1 : 0;
}

std::int16_t GErrorCommand::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitErrorCommand(this) : 0;
}
