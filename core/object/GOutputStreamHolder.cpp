/*
 * Builds a formatting stream on top of a byte stream that goes to memory or a file, and owns both.
 * Each constructor creates narrow_ first, because attach dereferences it to build the stream for
 * the chosen format.
 */
#include "GOutputStreamHolder.h"

#include "GStringConversion.h"
#include "RWSpanOStream.h"
#include "RWbostream.h"
#include "RWeostream.h"
#include "RWpostream.h"

#include <fstream>

GOutputStreamHolder::GOutputStreamHolder(void* data, std::size_t length, int format)
    : narrow_(std::make_unique<RWSpanOStream>(data, length))
{
    attach(format);
}

GOutputStreamHolder::GOutputStreamHolder(const RWWString& fileName, int format)
{
    RWCString name;
    toNarrowString(fileName, name);
    // Binary mode keeps newline bytes from becoming CR LF on Windows.
    narrow_ =
        std::make_unique<std::ofstream>(name.data(), std::ios::out | std::ios::trunc | std::ios::binary);
    attach(format);
}

GOutputStreamHolder::~GOutputStreamHolder()
{
    // The virtual stream was built on narrow_, so it has to go first.
    stream_.reset();
    narrow_.reset();
}

void GOutputStreamHolder::attach(int format)
{
    switch (format) {
    case 0:
        stream_ = std::make_unique<RWpostream>(*narrow_);
        break;
    case 1:
        stream_ = std::make_unique<RWbostream>(*narrow_);
        break;
    case 2:
        stream_ = std::make_unique<RWeostream>(*narrow_, RWeostream::HostEndian);
        break;
    default:
        break;
    }
}

RWvostream* GOutputStreamHolder::stream() const noexcept
{
    return stream_.get();
}

std::int64_t GOutputStreamHolder::position() const
{
    return static_cast<std::int64_t>(narrow_->tellp());
}
