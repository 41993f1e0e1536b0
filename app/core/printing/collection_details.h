#pragma once
// The curve details printed for each display trace on the detail pages: the input
// settings, mode, times, stop reason, sub-mode parameters, rates and counts of one
// curve record, one line each, every line ending in "\n".

#include <string>

struct CurveRecord;

std::string FormatCollectionDetails(const CurveRecord& record);
