#pragma once
// Where a position-remembering dialog reopens, what it stores when it closes, and
// its range-checked profile values. Portable: the dialog base (app/ui/dialog_pos)
// supplies the window's rectangle and the virtual-screen size.

#include <string>

#include "profile_store.h"

constexpr const char* kWindowPosXKey = "WindowPosX";
constexpr const char* kWindowPosYKey = "WindowPosY";
// Stands for a position never stored; any negative value counts as not stored.
constexpr int kPositionNotStored = -2147483647;  // 0x80000001
// A stored coordinate must lie this far inside the virtual screen to be used.
constexpr int kPositionMargin = 50;

struct WindowPoint {
    int x = 0;
    int y = 0;
};

// The window's new top-left corner: each stored coordinate that is 0 or more and
// less than the virtual-screen extent minus the margin replaces the current one.
WindowPoint RestoredPosition(int storedX, int storedY, int virtualWidth, int virtualHeight,
                             WindowPoint current);

// The profile values of one dialog: its own section, or another named one.
class DialogProfile {
  public:
    DialogProfile(ProfileStore& store, std::string section);

    const std::string& Section() const { return m_section; }

    // Reads the stored position and applies RestoredPosition.
    WindowPoint Restore(int virtualWidth, int virtualHeight, WindowPoint current);
    // Closing: nothing is written for a minimised window (returns true, the
    // minimised indication); otherwise the top-left corner with negative
    // coordinates raised to 0. Returns the second write's result.
    bool Save(bool minimised, WindowPoint topLeft);

    // A null section means the dialog's own section.
    int GetProfileIntRange(const char* section, const char* key, int min, int max,
                           int defaultValue);
    bool WriteProfileInt(const char* section, const char* key, int value);
    // Floats are stored as their 32-bit pattern; a value outside [min, max] (NaN
    // included) or a missing key gives the default.
    float GetProfileFloatRange(const char* section, const char* key, float min, float max,
                               float defaultValue);
    bool WriteProfileFloat(const char* section, const char* key, float value);

  private:
    const char* SectionOr(const char* section) const;

    ProfileStore& m_store;
    std::string m_section;
};
