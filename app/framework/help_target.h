#pragma once
// CHelpTarget: what an application offers to the help requests of its windows. The
// application object derives from it (besides CWinApp) when it has help; message
// boxes with a Help button and F1 reach it through AfxGetHelpTarget.

#include <windows.h>

class CHelpTarget {
  public:
    virtual ~CHelpTarget() = default;
    // A help request in WinHelp terms: HELP_CONTEXT with the context id as data,
    // HELP_INDEX, HELP_FINDER, ...
    virtual void WinHelp(DWORD_PTR data, UINT command) = 0;
};

// The application object's help, or null when it offers none.
CHelpTarget* AfxGetHelpTarget();
