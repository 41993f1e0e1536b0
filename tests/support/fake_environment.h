#pragma once
// A settings environment for tests: a screen of chosen size, a set of folders that
// exist, a Documents folder and an optional active window.

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "headless_model.h"
#include "histogram.h"
#include "memory_profile_store.h"
#include "settings_environment.h"

class FakeEnvironment : public SettingsEnvironment {
  public:
    ScreenSize screen{1920, 1080};
    std::set<std::string> existingFolders;
    std::string documents = "c:\\users\\tester\\documents";
    bool hasActiveWindow = false;
    WindowRect activeWindow;
    std::vector<std::string> workingDirectories;  // every successful change, in order

    ScreenSize VirtualScreenSize() override { return screen; }
    bool SetWorkingDirectory(const std::string& folder) override {
        if (existingFolders.count(folder) == 0) return false;
        workingDirectories.push_back(folder);
        return true;
    }
    std::string DocumentsFolder() override { return documents; }
    bool ActiveWindowRect(WindowRect& rect) override {
        if (hasActiveWindow) rect = activeWindow;
        return hasActiveWindow;
    }
    std::string LowerCase(const std::string& text) override {
        std::string lower(text);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }
};

class FakeDocument : public ModelDocument {
  public:
    std::string path;
    std::string GetPathName() const override { return path; }
};
