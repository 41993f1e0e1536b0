#pragma once
// Every device record reset and made valid again: how the library fixtures leave the
// records before and after each test.

#include "device_record.h"
#include "ts770lib.h"

inline void ResetAllRecordsForTests() {
    for (int d = 0; d < MAXDEVNUM; ++d) {
        ResetRecordForTests(d);
        MakeRecordValidForTests(d);
    }
}
