// The stamp written into settings files: kept in its own file so that only it is rebuilt
// for a new build date.
#include "efs_file.h"

#ifndef TS770_FILE_VERSION
#define TS770_FILE_VERSION "0.0.0.0"
#endif

namespace ts770 {

EfsStamp BuildEfsStamp() {
    return EfsStamp{TS770_FILE_VERSION, __DATE__};
}

}  // namespace ts770
