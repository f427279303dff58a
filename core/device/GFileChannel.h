#pragma once
// The output channel that writes a job into a binary file named by the
// channel's target. The file is created (or truncated) by startJob, not
// by the constructor, and closed by endJob or abort.
//
// The target is a path of the system (Windows style); it reaches the file
// system through the platform's hostPath (or the same mapping when no
// platform is installed).

#include "GOutputChannel.h"

#include <fstream>

class GFileChannel : public GOutputChannel {
public:
    /// Idle; no file is opened yet.
    explicit GFileChannel(const RWWString& targetName);
    /// Ends an open job with endJob, then closes the file.
    ~GFileChannel() override;

    /// 1 without touching the file when a job is open or the channel was
    /// aborted (an open job's file is never truncated). Otherwise the byte
    /// count becomes 0 and the file is opened for output, truncating; when
    /// that fails, 1 and the channel stays idle (isOpen is 0 from then on).
    /// Else as GOutputChannel::startJob (the PJL job line is the file's
    /// first bytes when `wrap` is non-zero).
    std::uint16_t startJob(const RWWString& name, std::int32_t wrap) override;
    /// `written` counts the bytes the file took; they are added to the byte
    /// count. 1 when no job is open (nothing written) or the file failed.
    std::uint16_t write(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t& written) override;
    /// GOutputChannel::endJob, then the file is closed, also after a short
    /// trailer. 1 when ending failed or the buffered bytes could not be
    /// written when closing; 1 and nothing else when no job is open.
    std::uint16_t endJob() override;
    /// Flushes and closes the file without a PJL trailer, whatever the wrap
    /// flag; the channel is aborted for good. 0.
    std::uint16_t abort() override;
    /// Non-zero until opening, writing or closing the file failed; a channel
    /// that has not opened its file yet is usable.
    std::int32_t isOpen() override;

private:
    std::filebuf file_;
    bool good_ = true;
};
