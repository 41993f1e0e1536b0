/*
 * Exchanges float members by showing FLT_DIG significant digits and by reading through the double
 * DDX_Text, then narrowing the result. DDV_MinMaxFloat and RangeMessageFloat mirror the double
 * checks at float precision.
 */
#include "data_exchange_float.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>

#include "wnd.h"

std::string RangeMessageFloat(float minValue, float maxValue) {
    char text[96];
    std::snprintf(text, sizeof text, "Enter a number between %.*g and %.*g.", FLT_DIG,
                  static_cast<double>(minValue), FLT_DIG, static_cast<double>(maxValue));
    return text;
}

void DDX_Text(CDataExchange* dx, int id, float& value) {
    if (dx->Failed()) return;
    HWND control = dx->PrepareCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", FLT_DIG, static_cast<double>(value));
        AfxSetWindowText(control, text);
        return;
    }
    double wide = value;
    DDX_Text(dx, id, wide);  // parses the control's text with the framework's checks
    if (dx->Failed()) return;
    // Example: "1e39" parses as a double but exceeds FLT_MAX and fails here. So do "inf" and
    // "nan", which strtod accepts.
    if (!(wide >= -FLT_MAX && wide <= FLT_MAX)) return dx->Fail(kParseNumberMessage);
    value = static_cast<float>(wide);
}

void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue) {
    if (dx->Checking() && !(value >= minValue && value <= maxValue))
        dx->Fail(RangeMessageFloat(minValue, maxValue));
}
