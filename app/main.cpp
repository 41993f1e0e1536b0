// Entry of Tessarin770: the application object and WinMain.
#include "tessarin_app.h"

CTessarinApp theApp;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int cmdShow) {
    // Libraries that the system or the program load by name later come from the
    // program's folder and the system folder only: never from the current folder, which
    // the program points at data folders, nor from PATH.
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    return AfxWinMain(instance, cmdLine, cmdShow);
}
