/* Resource identifiers of the acquisition program (shared by the resource script and
   the C++ code; plain #defines so that windres can read them). */
#ifndef TS770_RESOURCE_H
#define TS770_RESOURCE_H

/* Main frame: icon, menu, tool bar, accelerators and document strings. */
#define IDR_MAINFRAME 128

/* Splash picture: 605 x 281 pixels, 24 bits per pixel. */
#define IDB_SPLASH 210

/* Rate-warning icon of the status bar (16 x 16). */
#define IDI_RATE_WARNING 229

/* "Overwrite file data" prompt. */
#define IDD_PROMPT_OVERWRITE 202
#define IDC_OVERWRITE 3
#define IDC_DISCARD 4
#define IDC_PROMPT_QUESTION 1231
#define IDC_PROMPT_MESSAGE 1232

/* Trace map dialog. */
#include "resource_trace_map.h"
#include "resource_tttr.h"
#include "resource_tttr_variants.h"
#include "resource_cont_mode.h"
/* Firmware update, service tests, T3 record range. */
#include "resource_service.h"
#include "resource_support.h"
#include "resource_printing.h"

/* String table. */
#define IDS_PRODUCT_NAME 101
#define IDS_CONTENT_VERSION 102
#define IDS_APP_TITLE 0xE000       /* the framework's application title */
#define IDS_INDICATOR_STATUS 59142 /* status-text pane, sized by its text */
#define IDS_INDICATOR_ICON 59143   /* rate-warning icon pane */
#define IDS_LEGAL_NOTICE 59396

#include "resource_about.h"
/* Main window: menu commands, tool bar, main form. */
#include "resource_shell.h"
#include "resource_panels.h"
#include "resource_readouts.h"

#endif
