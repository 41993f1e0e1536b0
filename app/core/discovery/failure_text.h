#pragma once
// The texts of the box that explains why opening the instrument failed.

#include <string>

class InstrumentApi;

// "TS770_Init:    <error name>\n"
std::string OpenFailureHeadLine(InstrumentApi& api, int rc);
// The explanation line(s) for rc; debugInfo is used for codes without their own text.
std::string OpenFailureExplanation(int rc, int busyDevices, const std::string& debugInfo);
// The whole box text for rc (head line, explanation, closing sentence).
std::string OpenFailureText(InstrumentApi& api, int rc, int busyDevices,
                            const std::string& debugInfo);
