// Without the Windows setup interface there is no installed driver to name.

#include "driver_version_text.h"

namespace service {

std::string GetDriverVersionText() {
    return kNoDriverText;
}

}  // namespace service
