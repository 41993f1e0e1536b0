#pragma once
// A fresh random GUID for the File_GUID tag of every file written.

#include <cstdint>

struct FileGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

// Fills guid with a new random GUID; false when no random source answered.
// Windows: COM's GUID generator. Elsewhere: the C++ random device.
bool GenerateFileGuid(FileGuid* guid);

// The 38-character text "{%8.8X-%4.4X-%4.4X-%4.4X-%4.4hX%8.8X}" of a GUID: Data1,
// Data2, Data3, then the eight final bytes read as little-endian 16-bit, 16-bit and
// 32-bit numbers. out must hold 39 bytes.
void FormatFileGuid(const FileGuid& guid, char out[39]);
