/*
 * Checks that the built-in support page address parses as an HTTPS URL built from the support site
 * name, and pins the exact clipboard and button notice texts, double spaces included.
 */
#include "support_page.h"

#include <gtest/gtest.h>

#include "update_url.h"

TEST(SupportPage, BuiltInHttpsAddressAndNotices) {
    update::ParsedUrl url;
    ASSERT_TRUE(update::ParseUrl(support::kSupportPageUrl, url));
    EXPECT_TRUE(url.secure);
    EXPECT_EQ(std::string("https://") + support::kSupportSite, support::kSupportPageUrl);
    EXPECT_EQ(
        support::ClipboardNotice(),
        "The information above is required for all support enquiries. It has been copied to the "
        "clipboard.  You can immediately paste it (Ctrl-V) into the support form at "
        "www.brondvale.example/support .  ");
    EXPECT_STREQ(support::kButtonNotice,
                 "The button on the right will  open the support page in your browser. ");
}
