#pragma once
// What a store keeps from one record to the next while it writes or reads
// them through one file (the bytes of parts it wrote or read before). The
// store hands it to the file around each record; the objects being stored
// or restored find it there (RWFile::recordMemo) and know its class.

class RWRecordMemo {
public:
    RWRecordMemo() = default;
    RWRecordMemo(const RWRecordMemo&) = delete;
    RWRecordMemo& operator=(const RWRecordMemo&) = delete;
    virtual ~RWRecordMemo() = default;
};
