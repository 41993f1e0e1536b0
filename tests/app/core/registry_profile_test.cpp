// The registry profile under HKEY_CURRENT_USER: a settings round trip through the
// real registry, and the type rules of the store. Every test works under a company
// key of its own and deletes it again.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "fake_environment.h"
#include "registry_profile_store.h"
#include "settings_roundtrip_support.h"

namespace {

// Tests the registry profile store against the real registry under HKEY_CURRENT_USER, with a full
// save and reload of the settings and the store's type and name-case rules. The fixture builds its
// company key from the process id, which gives each test process a key of its own. It deletes that
// key before each test and again after it. SetUp also fills a fake environment with existing
// folders and an active window, and gives the fake document a path, all of which the save step of
// the round trip reads.
class RegistryProfile : public ::testing::Test {
  protected:
    RegistryProfile()
        : store("Ts770ProfileTest" + std::to_string(GetCurrentProcessId()), "Tessarin 770") {}
    void SetUp() override {
        // Starting from a deleted application key means that every value read later in the test
        // was written by the test itself.
        ASSERT_TRUE(store.DeleteApplicationKey());
        for (const char* folder : kRoundTripFolders) environment.existingFolders.insert(folder);
        environment.hasActiveWindow = true;
        environment.activeWindow = WindowRect{10, 20, 810, 620};
        document.path = kRoundTripDocument;
    }
    void TearDown() override { EXPECT_TRUE(store.DeleteApplicationKey()); }

    RegistryProfileStore store;
    FakeEnvironment environment;
    FakeDocument document;
};

TEST_F(RegistryProfile, SettingsRoundTrip) {
    CHistogram saver(TestServices(store, environment));
    saver.m_pDocument = &document;
    FillDistinctSettings(saver);
    // SaveSettings returns 1 on success; the raw registry reads below depend on the save having
    // run.
    ASSERT_EQ(1, saver.SaveSettings());

    // laid out as the class library does it
    HKEY key = nullptr;
    // The store keeps each section as a subkey of ApplicationPath. Reading it through the raw API
    // checks that the integer is stored as REG_DWORD, not as text.
    const std::string section = store.ApplicationPath() + "\\ControlPanel";
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, section.c_str(), 0, KEY_READ, &key));
    DWORD type = 0, value = 0, size = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "AcqStopAt", nullptr, &type,
                                              reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(777u, value);
    RegCloseKey(key);

    // With the first-reset flag set, the loader's ResetForNewDocument takes its live settings from
    // the profile it just loaded, so comparing live settings checks that path as well.
    CHistogram::SetFirstResetPending(true);
    CHistogram loader(TestServices(store, environment));
    ExpectSameProfile(saver.m_profile, loader.m_profile);
    loader.ResetForNewDocument();
    ExpectSameLiveSettings(saver, loader);
}

TEST_F(RegistryProfile, MissingValuesAndWrongTypesGiveTheDefault) {
    EXPECT_EQ(42, store.GetProfileInt("Display", "DispRate", 42));
    EXPECT_EQ("dflt", store.GetProfileString("FileLoadSave", "LastPath", "dflt"));
    // Each value is written with the type the other getter expects. A string "500" then reads as
    // the int default 42, not 500, and an int under LastPath reads as the string default.
    ASSERT_TRUE(store.WriteProfileString("Display", "DispRate", "500"));
    ASSERT_TRUE(store.WriteProfileInt("FileLoadSave", "LastPath", 5));
    EXPECT_EQ(42, store.GetProfileInt("Display", "DispRate", 42));
    EXPECT_EQ("dflt", store.GetProfileString("FileLoadSave", "LastPath", "dflt"));
    ASSERT_TRUE(store.WriteProfileInt("Display", "DispRate", -2147483647));
    // A value near the bottom of the int range survives the DWORD round trip, and section and
    // value names match whatever their case.
    EXPECT_EQ(-2147483647, store.GetProfileInt("display", "DISPRATE", 0));  // names ignore case
    ASSERT_TRUE(store.WriteProfileString("SeqMode", "SeqP2Name", ""));
    // A stored empty string is returned as empty, not as the default, so present-but-empty differs
    // from missing.
    EXPECT_EQ("", store.GetProfileString("SeqMode", "SeqP2Name", "dflt"));
}

TEST_F(RegistryProfile, TextWithoutTerminatorIsReadSafely) {
    // Writing one value creates the SeqMode subkey, so RegOpenKeyExA below can open it.
    ASSERT_TRUE(store.WriteProfileInt("SeqMode", "Anchor", 1));
    HKEY key = nullptr;
    const std::string section = store.ApplicationPath() + "\\SeqMode";
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, section.c_str(), 0, KEY_WRITE, &key));
    const char raw[4] = {'a', 'b', 'c', 'd'};  // stored without its terminator
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "SeqP3Unit", 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(raw), sizeof raw));
    RegCloseKey(key);
    // The 4-byte REG_SZ has no terminator; the store must bound its read by the stored size and
    // still return "abcd".
    EXPECT_EQ("abcd", store.GetProfileString("SeqMode", "SeqP3Unit", ""));
}

}  // namespace
