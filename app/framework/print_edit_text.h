#pragma once
// PrintEditText: prints the text of a multi-line edit control line by line on a printer
// the user picks, with a modeless "Printing" box whose button stops the job.
//
// The box comes from the dialog template named "PrintDlgBox" of the program's
// resources. The printer context, the abort flag and the box are process-wide, so
// one such print runs at a time (GUI thread only).

#include <windows.h>

// Returns TRUE when the user cancelled the print dialog, the control holds no line,
// or every page printed; FALSE after a printer error or when the user stopped it.
BOOL PrintEditText(HWND owner, HWND edit);

// Longest document name handed to the spooler (the owner window's text, cut here).
constexpr int kPrintDocumentNameChars = 324;
