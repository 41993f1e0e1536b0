#pragma once
// The program's window framework over Win32 (see each header for its part):
//   app_object.h   CWinApp, AfxWinMain, profile, AfxMessageBox
//   win_thread.h   CWinThread, user-interface threads
//   wnd.h          CWnd, how a window gets its messages
//   dialog.h       CDialog, how a dialog gets its messages (modal and modeless)
//   data_exchange.h DDX_/DDV_ data exchange with range checks
//   controls.h     static, button, edit, combo, spin, progress, status bar
//   gdi.h          device contexts, bitmaps, palettes, fonts, brushes, pens

#include "app_object.h"
#include "controls.h"
#include "data_exchange.h"
#include "dialog.h"
#include "gdi.h"
#include "win_thread.h"
#include "wnd.h"
