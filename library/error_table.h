#pragma once
// Names of the library's error codes, for TS770_GetErrorString and the error texts
// recorded in the device records.

#include <cstdint>

struct ErrorTableEntry {
    int32_t code;
    char name[40];
};

constexpr int kErrorTableRows = 84;  // the last row is {-9999, "ERROR_TABLE_END"}
extern const ErrorTableEntry g_errorTable[kErrorTableRows];

// The name of `code`, or "TS770_ERROR_UNKNOWN". Never null.
const char* ErrorName(int code);

// Prints the name of `code` into `text` (at least 40 bytes) with "%s"; returns the
// number of characters written.
int LookupErrorName(char* text, int code);
