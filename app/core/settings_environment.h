#pragma once
// What loading and saving the settings needs from the system besides the profile:
// the virtual-screen size, the working directory, the user's Documents folder, the
// main window's rectangle and the lower-casing of folder texts. The Windows build
// provides it over Win32; tests provide their own.

#include <string>

struct ScreenSize {
    int width = 0;
    int height = 0;
};

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class SettingsEnvironment {
  public:
    virtual ~SettingsEnvironment() = default;

    virtual ScreenSize VirtualScreenSize() = 0;
    // Makes the folder the process's working directory; false when it does not exist.
    virtual bool SetWorkingDirectory(const std::string& folder) = 0;
    // The user's Documents folder, or "" when the system gives none.
    virtual std::string DocumentsFolder() = 0;
    // Screen rectangle of the program's active window, restored first when it is
    // minimised; false when the program has no active window.
    virtual bool ActiveWindowRect(WindowRect& rect) = 0;
    // Lower case in the current locale (multibyte aware where the locale is).
    virtual std::string LowerCase(const std::string& text) = 0;
};

// An environment without a desktop: no screen, no folders, no window; texts are
// lower-cased byte by byte. Used where the program runs without Win32.
class HeadlessSettingsEnvironment : public SettingsEnvironment {
  public:
    ScreenSize VirtualScreenSize() override { return {}; }
    bool SetWorkingDirectory(const std::string&) override { return false; }
    std::string DocumentsFolder() override { return ""; }
    bool ActiveWindowRect(WindowRect&) override { return false; }
    std::string LowerCase(const std::string& text) override;
};

// The Win32 environment (Windows build only). The window whose rectangle is saved is
// the program's main window once it is named, never a panel or dialog that happens to
// be active.
class WindowsSettingsEnvironment : public SettingsEnvironment {
  public:
    static void SetMainWindow(void* window);
    ScreenSize VirtualScreenSize() override;
    bool SetWorkingDirectory(const std::string& folder) override;
    std::string DocumentsFolder() override;
    bool ActiveWindowRect(WindowRect& rect) override;
    std::string LowerCase(const std::string& text) override;
};
