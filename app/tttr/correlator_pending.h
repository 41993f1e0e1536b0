#pragma once
// The records that wait for the correlator's next compute pass.
//
// The engine keeps two batches: feeds append their blocks to one while a compute pass
// works through the other, and a pass that is done swaps them. A feed therefore costs one
// copy of its block and never waits for counting. A batch holds, in order: records, then
// optionally a gap (blocks that were dropped because they did not fit), and a reset
// request at its place among them.
//
// A dropped block keeps only what the time base needs: its overflow periods and the stamp
// of its newest photon or overflow. Every later block joins the gap until a pass takes
// the batch, so the records of a batch always come before its gap.

#include <cstddef>
#include <cstdint>
#include <vector>

// What the time base needs of records that are not decoded.
struct CorrTimeSkip {
    uint64_t overflowPeriods = 0;  // overflow periods among the records
    bool hasNewest = false;        // whether a photon or an overflow is among them
    uint32_t newestStamp = 0;      // the last of those: a photon's stamp, 0 for an overflow
    uint64_t photons = 0;          // photons among the records

    // Takes further records (T2 when t2, else T3) and returns how many photons they hold.
    uint64_t Add(bool t2, const uint32_t* records, size_t count);
};

class CorrPendingBatch {
  public:
    // Room for `capacity` records; false when the memory cannot be had (the batch is kept).
    // Keeps what the batch holds when that fits.
    bool Reserve(size_t capacity);
    size_t Capacity() const { return records_.size(); }

    // Copies the block in when no gap is open and the batch then holds at most `limit`
    // records (and no more than its capacity); false otherwise, and nothing changes.
    bool Append(const uint32_t* records, size_t count, size_t limit);
    // Drops a block: it joins the gap after the records. `decoded` tells whether the
    // records are T2 or T3 (`t2`); other layouts only open the gap. Returns its photons.
    uint64_t Drop(const uint32_t* records, size_t count, bool decoded, bool t2);
    // A reset at this point of the stream: before the next record, or after the gap.
    void MarkReset();
    void Clear();

    bool Empty() const { return size_ == 0 && resetAt_ < 0 && !gapOpen_ && !resetAfterGap_; }
    const uint32_t* Records() const { return records_.data(); }
    size_t Size() const { return size_; }
    // The record before which a reset was asked for; -1: none (before the gap).
    int64_t ResetAt() const { return resetAt_; }
    bool GapOpen() const { return gapOpen_; }
    const CorrTimeSkip& Gap() const { return gap_; }
    bool ResetAfterGap() const { return resetAfterGap_; }

  private:
    std::vector<uint32_t> records_;
    size_t size_ = 0;
    int64_t resetAt_ = -1;
    bool gapOpen_ = false;
    CorrTimeSkip gap_;
    bool resetAfterGap_ = false;
};
