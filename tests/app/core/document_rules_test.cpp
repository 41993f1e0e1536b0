// The document's decisions as tables: open and save names, the prompt chosen before
// close/New/Open and by the Save command with every answer, export names, comment cuts,
// and the recent-file list in the profile.
#include "document_rules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "memory_profile_store.h"
#include "recent_file_list.h"

namespace dr = document_rules;

namespace {

// Only the final extension counts, compared without case. "x.bhu.txt" is none, "bhu" without a dot
// is none, and ".bhu" with an empty stem is still a histogram.
TEST(DocumentRules, OpenKindByExtensionInAnyCase) {
    const struct {
        const char* path;
        int kind;
    } cases[] = {
        {"C:\\data\\run1.bhu", dr::kFileKindHistogram},
        {"C:\\data\\RUN1.BHU", dr::kFileKindHistogram},
        {"run1.Bhu", dr::kFileKindHistogram},
        {"t.btu", dr::kFileKindTimeTagged},
        {"T.BTU", dr::kFileKindTimeTagged},
        {"x.dat", dr::kFileKindNone},
        {"x.bhu.txt", dr::kFileKindNone},
        {"bhu", dr::kFileKindNone},
        {"", dr::kFileKindNone},
        {".bhu", dr::kFileKindHistogram},
    };
    for (const auto& c : cases) EXPECT_EQ(dr::FileKindForOpen(c.path), c.kind) << c.path;
}

// A different extension is kept and ".bhu" is added after it, so "run.btu" becomes "run.btu.bhu".
// A name already ending in ".BHU" in any case is left as it is.
TEST(DocumentRules, SaveNameAppendsBhuUnlessPresentInAnyCase) {
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"a.txt", "a.txt.bhu"}, {"C:\\d\\run.BHU", "C:\\d\\run.BHU"}, {"run.bhu", "run.bhu"},
        {"run", "run.bhu"},     {"run.btu", "run.btu.bhu"},
    };
    for (const auto& c : cases) EXPECT_EQ(dr::SaveNameFor(c.chosen), c.written) << c.chosen;
    // An existing appended name was never confirmed by the user; the exact name was.
    EXPECT_TRUE(dr::NeedsAppendedNameConfirmation("a.txt", true));
    EXPECT_FALSE(dr::NeedsAppendedNameConfirmation("a.txt", false));
    // Nothing was appended to "a.bhu", so no confirmation is needed even when the second argument
    // is true.
    EXPECT_FALSE(dr::NeedsAppendedNameConfirmation("a.bhu", true));
}

using A = dr::SaveAction;
using O = dr::OverwriteAnswer;

// Reading the table, an unmodified document always proceeds. A modified one without a path asks to
// save changes. With a path it asks to overwrite only when the prompt is on and the data is not
// from a time-tagged file, so {true,true,false,true} gives AskOverwrite while
// {true,true,true,true} gives AskSaveChanges.
TEST(DocumentRules, SaveModifiedTable) {
    // modified, hasPath, fromTimeTagged, promptOverwrite -> first step
    const struct {
        bool modified, hasPath, tttr, prompt;
        A first;
    } cases[] = {
        {false, false, false, false, A::Proceed},
        {false, true, false, true, A::Proceed},
        {true, false, false, true, A::AskSaveChanges},
        {true, true, false, false, A::AskSaveChanges},
        {true, true, true, true, A::AskSaveChanges},
        {true, true, false, true, A::AskOverwrite},
        {true, false, false, false, A::AskSaveChanges},
    };
    for (const auto& c : cases) {
        dr::SaveState s{c.modified, c.hasPath, c.tttr, c.prompt};
        EXPECT_EQ(dr::SaveModifiedFirstStep(s), c.first)
            << c.modified << c.hasPath << c.tttr << c.prompt;
    }
    // The overwrite prompt with Discard.
    EXPECT_EQ(dr::SaveModifiedAfterOverwrite(O::SaveAs), A::SaveAs);
    EXPECT_EQ(dr::SaveModifiedAfterOverwrite(O::Cancel), A::Stop);
    EXPECT_EQ(dr::SaveModifiedAfterOverwrite(O::Overwrite), A::SaveToPath);
    // Discard leaves the document unsaved and lets close, New or Open go on.
    EXPECT_EQ(dr::SaveModifiedAfterOverwrite(O::Discard), A::Proceed);
    // "Save changes to %1?"
    using Y = dr::SaveChangesAnswer;
    EXPECT_EQ(dr::SaveModifiedAfterSaveChanges(Y::Yes, true), A::SaveToPath);
    EXPECT_EQ(dr::SaveModifiedAfterSaveChanges(Y::Yes, false), A::SaveAs);
    EXPECT_EQ(dr::SaveModifiedAfterSaveChanges(Y::No, true), A::Proceed);
    EXPECT_EQ(dr::SaveModifiedAfterSaveChanges(Y::Cancel, false), A::Stop);
    // The document's title replaces %1 in the prompt text.
    EXPECT_EQ(dr::SaveChangesPrompt("Tessarin 770"), "Save changes to Tessarin 770?");
}

// The Save command never just proceeds. Without a path it asks for a name even when unmodified.
// With a path it writes directly, asking to overwrite only when the document is modified, the
// prompt is on and the data is not time-tagged.
TEST(DocumentRules, SaveCommandTable) {
    const struct {
        bool modified, hasPath, tttr, prompt;
        A first;
    } cases[] = {
        {false, false, false, true, A::SaveAs},  // a new document asks for a name
        {true, false, false, true, A::SaveAs},      {false, true, false, true, A::SaveToPath},
        {true, true, true, true, A::SaveToPath},    {true, true, false, false, A::SaveToPath},
        {true, true, false, true, A::AskOverwrite},
    };
    for (const auto& c : cases) {
        dr::SaveState s{c.modified, c.hasPath, c.tttr, c.prompt};
        EXPECT_EQ(dr::FileSaveFirstStep(s), c.first)
            << c.modified << c.hasPath << c.tttr << c.prompt;
    }
    // Data histogrammed from a time-tagged file, once saved: changed again, Save asks.
    dr::SaveState saved = dr::StateAfterSave({true, true, true, true});
    EXPECT_FALSE(saved.modified);
    EXPECT_TRUE(saved.hasPath);
    EXPECT_FALSE(saved.fromTimeTaggedFile);
    saved.modified = true;
    EXPECT_EQ(dr::FileSaveFirstStep(saved), A::AskOverwrite);
    EXPECT_EQ(dr::SaveModifiedFirstStep(saved), A::AskOverwrite);
    EXPECT_EQ(dr::FileSaveAfterOverwrite(O::Overwrite), A::SaveToPath);
    EXPECT_EQ(dr::FileSaveAfterOverwrite(O::SaveAs), A::SaveAs);
    EXPECT_EQ(dr::FileSaveAfterOverwrite(O::Cancel), A::Stop);  // saves nothing
}

TEST(DocumentRules, ExportDefaultNames) {
    // An empty path gives the fixed default. A ".bhu" path gives its stem plus ".dat", with
    // folders stripped for either separator and the stem's case kept. A ".btu" path falls back to
    // the default.
    EXPECT_EQ(dr::ExportDefaultName(""), "ts770export");
    EXPECT_EQ(dr::ExportDefaultName("C:\\data\\run1.bhu"), "run1.dat");
    EXPECT_EQ(dr::ExportDefaultName("C:\\data\\RUN1.BHU"), "RUN1.dat");
    EXPECT_EQ(dr::ExportDefaultName("/home/u/run1.bhu"), "run1.dat");
    EXPECT_EQ(dr::ExportDefaultName("C:\\data\\t.btu"), "ts770export");
}

// 300 characters are cut to 256 for editing, and storing keeps 255 of them plus a terminator in
// the 256-byte field.
TEST(DocumentRules, CommentCutTo256ForEditingAnd255Stored) {
    const std::string text300(300, 'c');
    EXPECT_EQ(dr::CommentForEditing(text300).size(), 256u);
    EXPECT_EQ(dr::CommentForEditing("short"), "short");
    char comment[256];
    // The field is pre-filled with 'x' so the checks prove StoreComment terminates and zero-fills
    // the text itself.
    std::memset(comment, 'x', sizeof comment);
    dr::StoreComment(dr::CommentForEditing(text300), comment);
    EXPECT_EQ(std::strlen(comment), 255u);
    EXPECT_EQ(comment[255], '\0');
    dr::StoreComment("ab", comment);
    EXPECT_STREQ(comment, "ab");
    for (int i = 3; i < 256; ++i) ASSERT_EQ(comment[i], '\0') << i;  // zeroed behind the text
}

// Trace with four slots: a,b,c,d gives d,c,b,a. Then e drops a, giving e,d,c,b. Then "C.BHU"
// matches "c.bhu" without case, so it replaces that entry and moves to the front.
TEST(RecentFileListTest, NewestFirstNoDoublesFourKeptAndStored) {
    RecentFileList list(4);
    for (const char* p : {"a.bhu", "b.bhu", "c.bhu", "d.bhu", "e.bhu", "C.BHU"}) list.Add(p);
    const std::vector<std::string> expected = {"C.BHU", "e.bhu", "d.bhu", "b.bhu"};
    EXPECT_EQ(list.Entries(), expected);

    MemoryProfileStore store;
    ASSERT_TRUE(list.WriteList(store));
    RecentFileList again(4);
    again.ReadList(store);
    EXPECT_EQ(again.Entries(), expected);
    // Entries are stored newest first under keys File1, File2 and so on in the "Recent File List"
    // section.
    EXPECT_EQ(store.GetProfileString("Recent File List", "File1", ""), "C.BHU");

    // Remove(0) drops "C.BHU", leaving three entries. An index past the end changes nothing.
    again.Remove(0);
    again.Remove(7);  // nothing there
    ASSERT_TRUE(again.WriteList(store));
    RecentFileList third(4);
    third.ReadList(store);
    EXPECT_EQ(third.Entries().size(), 3u);  // the emptied slot ends the list
    // The menu text is "&" plus the one-based position, a space and the path.
    EXPECT_EQ(third.MenuText(0), "&1 e.bhu");
    list.Add("C:\\R&D\\x.bhu");
    // A path's own ampersands are doubled, so the menu shows them rather than taking them as
    // mnemonic markers.
    EXPECT_EQ(list.MenuText(0), "&1 C:\\R&&D\\x.bhu");
    store.FailWritesAfter(0);
    // With the store failing writes from the first one, WriteList reports false.
    EXPECT_FALSE(list.WriteList(store));
}

}  // namespace
