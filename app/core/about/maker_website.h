#pragma once
// The maker's web page that "Visit Website" opens. Fixed when the program is built,
// and only a secure address is accepted.

constexpr const char* kMakerWebsiteUrl = "https://www.brondvale.example/tessarin770";

constexpr bool IsHttpsAddress(const char* url) {
    const char* prefix = "https://";
    for (int i = 0; prefix[i] != '\0'; ++i) {
        if (url[i] != prefix[i]) return false;
    }
    return url[8] != '\0';
}
static_assert(IsHttpsAddress(kMakerWebsiteUrl), "the maker's web page must be an https address");
