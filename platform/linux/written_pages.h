#pragma once
// The write-behind of a file that is written once, front to back, and not read again
// while it grows (a recording): the Linux calls behind it, shared by the recording's
// file sink and, for the Windows program under Wine, the Wine host module.
//
// Without them the system collects gigabytes of such a file in the page cache before
// it writes any, and takes fresh memory for every page it caches: in a virtual machine
// that hands freed memory back to its host, each fresh page costs a fault on the host,
// and copying a block into the cache then runs slower than the instrument's top rate.
// Pages let go behind the end are reused for the next blocks instead.

#include <cstdint>

// Starts writing the bytes [from, from + length) of the open file fd to the disk
// without waiting for them. False: the system refused (a lost hint, nothing more).
bool StartWritingPages(int fd, int64_t from, int64_t length);
// Waits until the bytes [from, from + length) are on the disk and lets their pages go
// from the page cache. False: the system refused; the final flush reports any write
// the disk refused.
bool SettleWrittenPages(int fd, int64_t from, int64_t length);
// Lets go the pages of [from, from + length) that are on the disk already, without
// waiting; pages still on their way stay cached.
bool LetWrittenPagesGo(int fd, int64_t from, int64_t length);
