/*
 * Implements dialog data exchange. Each DDX_ value call returns at once after an earlier failure,
 * records its control through PrepareCtrl, then either writes the member into the control or reads
 * and parses the control into the member. Parse and range failures go through Fail, which shows
 * one message and focuses the recorded control. So DDV_ checks and DDV_MaxChars act on the control
 * of the DDX_ call just before them.
 */
#include "data_exchange.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app_object.h"
#include "wnd.h"

HWND CDataExchange::PrepareCtrl(int id) {
    // The id is recorded even when GetDlgItem finds no control.
    m_idLastControl = id;
    return ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
}

void CDataExchange::Fail(const std::string& text) {
    // Only the first failure of an exchange shows a message; later ones return here.
    if (m_failed) return;
    m_failed = true;
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl);
    // A found control gets the focus and, when it is an edit, has its whole text selected (0 to
    // -1) for retyping.
    if (control) {
        ::SetFocus(control);
        ::SendMessageA(control, EM_SETSEL, 0, -1);
    }
}

std::string RangeMessageInt(long long minValue, long long maxValue) {
    char text[96];
    std::snprintf(text, sizeof text, "Enter an integer between %lld and %lld.", minValue,
                  maxValue);
    return text;
}

std::string RangeMessageDouble(double minValue, double maxValue) {
    char text[96];
    std::snprintf(text, sizeof text, "Enter a number between %.15g and %.15g.", minValue,
                  maxValue);
    return text;
}

void AfxSetWindowText(HWND control, const char* text) {
    if (!control) return;
    const int shownLength = ::GetWindowTextLengthA(control);
    const size_t length = std::strlen(text);
    // Lengths are compared first, so text of another length is set without reading the control.
    if (shownLength >= 0 && static_cast<size_t>(shownLength) == length) {
        std::string shown(length + 1, '\0');
        const int n = ::GetWindowTextA(control, shown.data(), static_cast<int>(length + 1));
        if (n >= 0 && static_cast<size_t>(n) == length && shown.compare(0, length, text) == 0)
            return;
    }
    ::SetWindowTextA(control, text);
}

namespace {
std::string ControlText(HWND control) {
    char buffer[512] = {};
    ::GetWindowTextA(control, buffer, sizeof buffer);
    return buffer;
}

// Whole text must be a number, surrounding blanks allowed.
bool ParseLong(const std::string& text, long long* out) {
    const char* s = text.c_str();
    char* end = nullptr;
    // errno is cleared first, so a value left from earlier is not taken as this call's ERANGE.
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    // strtoll skips leading blanks. No digits, as in an empty field, fails here, and so does an
    // out-of-range number. Example: " 42 " gives 42, while "4 2" fails at the second digit.
    if (end == s || errno) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
    *out = v;
    return true;
}

bool ParseDouble(const std::string& text, double* out) {
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    if (end == s || errno) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
    *out = v;
    return true;
}

// An int kept by the control itself: read with one message, set with another.
void ExchangeByMessages(CDataExchange* dx, int id, int& value, UINT getMessage, UINT setMessage) {
    if (dx->Failed()) return;
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        // Reading takes the control's own answer unchecked, for example -1 from CB_GETCURSEL when
        // nothing is selected.
        value = static_cast<int>(::SendMessageA(control, getMessage, 0, 0));
    } else {
        ::SendMessageA(control, setMessage, static_cast<WPARAM>(value), 0);
    }
}
}  // namespace

namespace {
// An integer edit field: shown as decimal text, read back as a whole number that must
// fit the member's type.
template <typename Int>
void ExchangeInteger(CDataExchange* dx, int id, Int& value) {
    if (dx->Failed()) return;
    HWND control = dx->PrepareCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        AfxSetWindowText(control, std::to_string(value).c_str());
        return;
    }
    long long v = 0;
    // Example: for unsigned, "-1" parses to -1, which is below 0, and fails. For int, "3000000000"
    // exceeds INT_MAX and fails. A number too large even for long long already fails in ParseLong.
    if (!ParseLong(ControlText(control), &v) ||
        v < static_cast<long long>(std::numeric_limits<Int>::min()) ||
        v > static_cast<long long>(std::numeric_limits<Int>::max()))
        return dx->Fail(kParseIntMessage);
    value = static_cast<Int>(v);
}
}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value) {
    ExchangeInteger(dx, id, value);
}

void DDX_Text(CDataExchange* dx, int id, unsigned& value) {
    ExchangeInteger(dx, id, value);
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
    if (dx->Failed()) return;
    HWND control = dx->PrepareCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        char text[64];
        // %.15g writes at most 15 significant digits, so 0.1 shows as 0.1.
        std::snprintf(text, sizeof text, "%.15g", value);
        AfxSetWindowText(control, text);
        return;
    }
    double v = 0;
    if (!ParseDouble(ControlText(control), &v)) return dx->Fail(kParseNumberMessage);
    value = v;
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
    if (dx->Failed()) return;
    HWND control = dx->PrepareCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        AfxSetWindowText(control, value.c_str());
        return;
    }
    // The length is asked for first and the buffer is sized one larger for the terminator. The
    // text is then cut to the count actually read.
    int n = ::GetWindowTextLengthA(control);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    n = ::GetWindowTextA(control, text.data(), n + 1);
    text.resize(static_cast<size_t>(n > 0 ? n : 0));
    value = text;
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    ExchangeByMessages(dx, id, value, BM_GETCHECK, BM_SETCHECK);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    ExchangeByMessages(dx, id, index, CB_GETCURSEL, CB_SETCURSEL);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // A control already bound is left as it is, so repeated exchanges in either direction attach
    // it only once.
    if (!control.m_hWnd) control.Attach(dx->PrepareCtrl(id));
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
    // Runs only when reading and nothing has failed; value is the member that the preceding DDX_
    // call just read.
    if (dx->Checking() && (value < minValue || value > maxValue))
        dx->Fail(RangeMessageInt(minValue, maxValue));
}

void DDV_MinMaxUInt(CDataExchange* dx, unsigned value, unsigned minValue, unsigned maxValue) {
    if (dx->Checking() && (value < minValue || value > maxValue))
        dx->Fail(RangeMessageInt(minValue, maxValue));
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue) {
    // Written as a negated in-range test, so NaN, which compares false, fails too.
    if (dx->Checking() && !(value >= minValue && value <= maxValue))
        dx->Fail(RangeMessageDouble(minValue, maxValue));
}

void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars) {
    // When writing, the limit goes to the control of the preceding DDX_ call, so this call must
    // follow it.
    if (!dx->Failed() && !dx->m_bSaveAndValidate) {
        ::SendMessageA(::GetDlgItem(dx->m_pDlgWnd->m_hWnd, dx->m_idLastControl), EM_LIMITTEXT,
                       static_cast<WPARAM>(maxChars), 0);
        return;
    }
    if (dx->Checking() && static_cast<int>(value.size()) > maxChars) {
        dx->Fail("Please enter no more than " + std::to_string(maxChars) + " characters.");
    }
}
