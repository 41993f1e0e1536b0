/*
 * RestoredPosition checks each stored coordinate on its own against the virtual-screen size and
 * falls back to the current one. DialogProfile binds a profile store to one dialog's section.
 * Restore and Save read and write the window position under its X and Y keys. The range-checked
 * getters and the writers take either an explicit section or null for the dialog's own section,
 * and hand the work to the shared profile readers and writers.
 */
#include "dialog_position.h"

#include "profile_read.h"

namespace {

// Example, extent 1920: 1869 is used, while 1870 or any negative value keeps the current
// coordinate.
int RestoredCoordinate(int stored, int extent, int current) {
    return stored >= 0 && stored < extent - kPositionMargin ? stored : current;
}

}  // namespace

WindowPoint RestoredPosition(int storedX, int storedY, int virtualWidth, int virtualHeight,
                             WindowPoint current) {
    return {RestoredCoordinate(storedX, virtualWidth, current.x),
            RestoredCoordinate(storedY, virtualHeight, current.y)};
}

DialogProfile::DialogProfile(ProfileStore& store, std::string section)
    : m_store(store), m_section(std::move(section)) {}

// A null section falls back to the dialog's own section.
const char* DialogProfile::SectionOr(const char* section) const {
    return section ? section : m_section.c_str();
}

WindowPoint DialogProfile::Restore(int virtualWidth, int virtualHeight, WindowPoint current) {
    // A missing key reads as kPositionNotStored, which is negative, so the current position is
    // kept.
    const int x = m_store.GetProfileInt(m_section.c_str(), kWindowPosXKey, kPositionNotStored);
    const int y = m_store.GetProfileInt(m_section.c_str(), kWindowPosYKey, kPositionNotStored);
    return RestoredPosition(x, y, virtualWidth, virtualHeight, current);
}

bool DialogProfile::Save(bool minimised, WindowPoint topLeft) {
    if (minimised) return true;
    // The result of the X write is not checked; only the Y write's result is returned.
    m_store.WriteProfileInt(m_section.c_str(), kWindowPosXKey, topLeft.x < 0 ? 0 : topLeft.x);
    return m_store.WriteProfileInt(m_section.c_str(), kWindowPosYKey,
                                   topLeft.y < 0 ? 0 : topLeft.y);
}

int DialogProfile::GetProfileIntRange(const char* section, const char* key, int min, int max,
                                      int defaultValue) {
    return ReadIntInRange(m_store, SectionOr(section), key, defaultValue, min, max, defaultValue);
}

bool DialogProfile::WriteProfileInt(const char* section, const char* key, int value) {
    return m_store.WriteProfileInt(SectionOr(section), key, value);
}

float DialogProfile::GetProfileFloatRange(const char* section, const char* key, float min,
                                          float max, float defaultValue) {
    return ReadFloatInRange(m_store, SectionOr(section), key, min, max, defaultValue);
}

bool DialogProfile::WriteProfileFloat(const char* section, const char* key, float value) {
    return ::WriteProfileFloat(m_store, SectionOr(section), key, value);
}
