// Windows GUID source: COM's generator.
#include <objbase.h>
#include <windows.h>

#include <cstring>

#include "file_guid.h"

bool GenerateFileGuid(FileGuid* guid) {
    if (guid == nullptr) return false;
    GUID g;
    // A failed CoCreateGuid leaves guid unchanged; otherwise each field is copied over.
    if (FAILED(CoCreateGuid(&g))) return false;
    guid->Data1 = g.Data1;
    guid->Data2 = g.Data2;
    guid->Data3 = g.Data3;
    std::memcpy(guid->Data4, g.Data4, 8);
    return true;
}
