#pragma once
// The maker's support page that the support dialog names and opens. Built in, never
// taken from a setting or a reply: the dialog only ever opens this https address.

#include <string>

namespace support {

inline constexpr const char kSupportSite[] = "www.brondvale.example/support";
inline constexpr const char kSupportPageUrl[] = "https://www.brondvale.example/support";

// The dialog's two notices; the first names the site.
std::string ClipboardNotice();
inline constexpr const char kButtonNotice[] =
    "The button on the right will  open the support page in your browser. ";

}  // namespace support
