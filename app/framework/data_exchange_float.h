#pragma once
// Data exchange of single-precision numbers: shown with the 6 significant digits a
// float holds, so that a value survives its text round trip, and checked against a
// range with the framework's message.

#include "data_exchange.h"

void DDX_Text(CDataExchange* dx, int id, float& value);
void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue);

// "Enter a number between <min> and <max>." with the bounds to 6 significant digits.
std::string RangeMessageFloat(float minValue, float maxValue);
