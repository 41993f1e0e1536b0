#pragma once
// Version texts: the "FW x.y - GW x.y" line of the program's information text, and the
// module version text kept in the instrument's flash ("....MMMM.AABB").

#include <cstdint>

// Bytes FormatFwGwVersion may write: "FW 255.255 - GW 255.255" and its zero.
constexpr int kFwGwVersionTextBytes = 24;

// Length of the module version text in the flash record (no terminator there).
constexpr int kModuleVersionTextLength = 13;

struct ModuleVersionText {
    uint16_t model;  // characters 4-7
    uint8_t a;       // characters 9-10
    uint8_t b;       // characters 11-12
};

// Writes "FW %1d.%1d - GW %1d.%1d" into a buffer of kFwGwVersionTextBytes and returns the
// number of characters. Values outside 0..255 (a record never read) cannot overflow it:
// the text is cut to fit.
int FormatVersionPairs(char* text, int fwMajor, int fwMinor, int gwMajor, int gwMinor);

// The same text for an open device, from its record. Takes no lock. Returns 1 and writes
// nothing when `text` cannot take 24 bytes or the index names no device.
int FormatFwGwVersion(int devidx, char* text);

// Parses the module version text (at least kModuleVersionTextLength characters, need not
// be terminated). Each field must parse as an unsigned decimal number ("%u") and fit:
// the model up to 65,535, A and B up to 255. Returns 0 or TS770_ERROR_INVALID_RDATA.
int ParseVersionText(const char* text, ModuleVersionText* out);
