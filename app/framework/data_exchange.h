#pragma once
// Data exchange between a dialog's members and its controls, with range checks.
//
// DoDataExchange calls DDX_ functions (move a value between a control and a member)
// and DDV_ functions (check the value just read). When reading (m_bSaveAndValidate),
// the first value that does not parse or is out of range shows the framework's
// message, puts the focus on that control and makes every later call of the same
// exchange do nothing; UpdateData then returns FALSE.

#include <windows.h>

#include <string>

class CWnd;

class CDataExchange {
  public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    int m_idLastControl = 0;

    // The control of id, remembered as the one the next check refers to.
    HWND PrepareCtrl(int id);
    // Shows text (exclamation icon), focuses the last control and fails the exchange.
    void Fail(const std::string& text);
    bool Failed() const { return m_failed; }
    bool Succeeded() const { return !m_failed; }
    // True when a DDV_ check should run now (reading, and nothing failed yet).
    bool Checking() const { return m_bSaveAndValidate && !m_failed; }

  private:
    bool m_failed = false;
};

// Sets a control's text only when it differs from the text it shows. Data exchange
// writes every field back after reading it; an edit that got its own text again would
// lose its caret and selection, so typing into a field that applies on every change
// would put each next character in front of the ones before.
void AfxSetWindowText(HWND control, const char* text);

void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, unsigned& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// Binds a control object to the dialog's control (both directions).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, unsigned value, unsigned minValue, unsigned maxValue);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue);
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars);

// The framework's messages of failed checks.
std::string RangeMessageInt(long long minValue, long long maxValue);
std::string RangeMessageDouble(double minValue, double maxValue);
constexpr const char* kParseIntMessage = "Please enter an integer.";
constexpr const char* kParseNumberMessage = "Please enter a number.";
