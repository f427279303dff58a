/*
 * Builds a two-layer reader: a narrow byte stream over memory or a file, then the format decoder
 * that attach puts on top of it. Both constructors must set the narrow stream before attach, which
 * dereferences it.
 */
#include "GInputStreamHolder.h"

#include "GStringConversion.h"
#include "RWSpanIStream.h"
#include "RWbistream.h"
#include "RWeistream.h"
#include "RWpistream.h"

#include <fstream>

GInputStreamHolder::GInputStreamHolder(const void* data, std::size_t length, int format)
    : narrow_(std::make_unique<RWSpanIStream>(data, length))
{
    attach(format);
}

GInputStreamHolder::GInputStreamHolder(const RWWString& fileName, int format)
{
    RWCString name;
    toNarrowString(fileName, name);
    narrow_ = std::make_unique<std::ifstream>(name.data(), std::ios::in | std::ios::binary);
    attach(format);
}

GInputStreamHolder::~GInputStreamHolder()
{
    // The virtual stream was built on a reference to the narrow one, so it must go first.
    stream_.reset();
    narrow_.reset();
}

void GInputStreamHolder::attach(int format)
{
    switch (format) {
    case 0:
        stream_ = std::make_unique<RWpistream>(*narrow_);
        break;
    case 1:
        stream_ = std::make_unique<RWbistream>(*narrow_);
        break;
    case 2:
        stream_ = std::make_unique<RWeistream>(*narrow_);
        break;
    // stream_ stays null, so callers test stream() before using it.
    default:
        break;
    }
}

RWvistream* GInputStreamHolder::stream() const noexcept
{
    return stream_.get();
}

std::int64_t GInputStreamHolder::position() const
{
    return static_cast<std::int64_t>(narrow_->tellg());
}
