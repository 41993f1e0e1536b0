#pragma once
// The main frame, its document and view in-process on a model without an instrument,
// with a profile of its own; real input reaches them through the program's loop
// (accelerators and the dialogs' keys first). Message boxes of the process are
// answered on a thread of their own, their texts kept.

#include <gtest/gtest.h>
#include <windows.h>
// The profile store's members share names with macros of windows.h.
#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "box_answerer.h"
#include "doc_template.h"
#include "framework.h"
#include "gui_harness.h"
#include "histogram.h"
#include "main_frame.h"
#include "memory_profile_store.h"
#include "pers_pos_dialog.h"
#include "settings_environment.h"
#include "tessarin_doc.h"
#include "tessarin_view.h"
#include "view_readouts.h"

// Runs this thread's messages as the program's loop does until done() holds; false
// after timeoutMs.
bool PumpProgram(const std::function<bool()>& done, DWORD timeoutMs = 5000);
// The same without painting: what a handler invalidated stays visible to GetUpdateRect.
bool PumpWithoutPaint(const std::function<bool()>& done, DWORD timeoutMs = 5000);

class ReadoutsTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Screen point of a view point.
    POINT ViewToScreen(POINT p) const;
    RECT ControlRectInView(int id) const;
    void DoubleClickAt(POINT screen);
    void ClickAt(POINT screen);
    void PressKey(WORD key);
    // The view's pending repaint covers part of rect (view coordinates).
    bool ViewInvalidIn(const RECT& rect) const;

    CWinApp m_app{"Tessarin 770"};
    MemoryProfileStore m_profile;
    HeadlessSettingsEnvironment m_environment;
    std::unique_ptr<CSingleDocTemplate> m_template;
    CMainFrame* m_frame = nullptr;
    CTessarinView* m_view = nullptr;
    CHistogram* m_model = nullptr;
};
