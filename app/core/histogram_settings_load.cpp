// CHistogram::LoadSettings: every profile value into ProfileSettings (settings_table.h)
// and the main window placement, then the rules that involve several keys; and the
// first reset's copy of the profile values into the live settings.
#include "histogram.h"
#include "process_globals.h"
#include "settings_rules.h"
#include "settings_table.h"

void CHistogram::LoadSettings() {
    SettingsEnvironment& env = *m_services.environment;
    m_virtualScreen = env.VirtualScreenSize();
    LoadProfileSettings(*m_services.profile, env, m_virtualScreen, m_profile);
    ApplyAxisRules(m_profile);
    MainWindowPlacement.left = m_profile.windowLeft;
    MainWindowPlacement.top = m_profile.windowTop;
    MainWindowPlacement.width = m_profile.windowWidth;
    MainWindowPlacement.height = m_profile.windowHeight;
    BringSettingsIntoWorkingRange(m_profile, MainWindowPlacement);
}

void CHistogram::CopyProfileIntoLiveSettings() {
    m_hw = HardwareSettings{};
    m_display.firstChannel = 0;
    m_display.lastChannel = kHistogramBins - 1;
    CopyProfileIntoModel(m_profile, *this);
    m_seq = m_profile.seq;
}
