#pragma once
// The program's window framework over Win32 (see each header for its part):
//   wnd.h            CWnd: HOW A WINDOW GETS ITS MESSAGES (read this first)
//   cmd_target.h     CCmdTarget, CCmdUI: commands and their update handlers
//   frame_wnd.h      CFrameWnd: menu, accelerators, bars, command routing
//   view.h           CView: one drawing path for screen, printer and preview
//   document.h       CDocument (file commands: document_file.cpp)
//   doc_template.h   CSingleDocTemplate: document, frame and view of one resource id
//   form_view.h      CFormView: a view on a dialog template
//   file_dialog.h    the open and save file dialogs
//   dialog.h         CDialog (modal and modeless)
//   data_exchange.h  DDX_/DDV_ data exchange with range checks
//   controls.h       static, button, edit, combo, spin, progress, status bar
//   tool_bar.h       CToolBar
//   status_controls.h controls inside status-bar panes
//   payload.h        private messages between threads and who owns their payload
//   gdi.h            device contexts, bitmaps, palettes, fonts, brushes, pens
//   win_thread.h     CWinThread, user-interface threads and their message loop
//   app_object.h     CWinApp, AfxWinMain, AfxMessageBox

#include "app_object.h"
#include "cmd_target.h"
#include "controls.h"
#include "data_exchange.h"
#include "dialog.h"
#include "doc_template.h"
#include "document.h"
#include "file_dialog.h"
#include "form_view.h"
#include "frame_wnd.h"
#include "gdi.h"
#include "payload.h"
#include "status_controls.h"
#include "tool_bar.h"
#include "view.h"
#include "win_thread.h"
#include "wnd.h"
