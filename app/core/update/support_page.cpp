/*
 * Builds the support dialog's first notice, with the built-in support site named after the
 * clipboard text.
 */
#include "support_page.h"

namespace support {

std::string ClipboardNotice() {
    return std::string(
               "The information above is required for all support enquiries. It has been copied to "
               "the clipboard.  You can immediately paste it (Ctrl-V) into the support form at ") +
           kSupportSite + " .  ";
}

}  // namespace support
