#include "support_page.h"

#include "update_texts.h"

namespace support {

std::string ClipboardNotice() {
    return std::string(
               "The information above is required for all support enquiries. It has been copied to "
               "the clipboard.  You can immediately paste it (Ctrl-V) into the support form at ") +
           kSupportSite + " .  ";
}

std::string RequestSerial(bool serialRead, const std::string& serial) {
    return serialRead && !serial.empty() ? serial : std::string(update_text::kNoSerial);
}

}  // namespace support
