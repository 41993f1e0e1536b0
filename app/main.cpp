// Entry of Tessarin770: the application object and WinMain.
#include "tessarin_app.h"

CTessarinApp theApp;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int cmdShow) {
    return AfxWinMain(instance, cmdLine, cmdShow);
}
