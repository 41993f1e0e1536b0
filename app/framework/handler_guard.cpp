/*
 * Runs a window's message handler inside a try block and turns any exception into a handled
 * message with result 0 and one error box.
 */
#include "handler_guard.h"

#include <exception>
#include <new>
#include <string>

#include "app_object.h"
#include "wnd.h"

namespace {

thread_local bool t_reporting = false;

void ReportFailure(const std::string& what) {
    // The box runs its own message loop; the flag keeps a failure inside it from stacking a second
    // box.
    if (t_reporting) return;
    t_reporting = true;
    AfxMessageBox("The action could not be completed:\n" + what, MB_OK | MB_ICONERROR);
    t_reporting = false;
}

}  // namespace

bool GuardedOnMessage(CWnd* wnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    try {
        return wnd->OnMessage(msg, wParam, lParam, result);
    } catch (const std::bad_alloc&) {
        ReportFailure("Not enough memory.");
    } catch (const std::exception& e) {
        ReportFailure(e.what());
    } catch (...) {
        ReportFailure("Unknown error.");
    }
    *result = 0;
    return true;
}
