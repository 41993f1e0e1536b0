#pragma once
// Texts of the "Curve Details" dialog: everything a curve record holds, formatted for
// its fields, and the text of its warnings box.

#include <cstdint>
#include <ctime>
#include <string>

#include "model_records.h"

struct TriggerTexts {
    std::string first;        // zero cross (CFD) or edge
    std::string level;        // mV
    std::string hysteresis;   // "n.a." with the CFD
    bool edgeLabels = false;  // the labels read "Trigger Edge" and "Trigger Level"
};

struct CurveDetailTexts {
    std::string caption;
    std::string syncDivider;
    TriggerTexts sync;
    std::string syncOffset;
    std::string channel;
    TriggerTexts input;
    std::string inputOffset;
    std::string recordedOn;
    std::string serial;
    std::string mode;
    std::string subMode;
    std::string offset;
    std::string resolution;
    std::string acquisitionTime;
    std::string stopAfter;
    std::string stopReason;
    bool parametersShown = true;
    bool parameterLabelsOwn = false;  // false: the template's labels stay
    std::string parameterLabels[3];
    std::string parameterValues[3];
    std::string syncRate;
    std::string inputRate;
    std::string histogramRate;
    std::string totalCount;
    bool warningsShown = false;
};

struct CurveDetailSource {
    const CurveRecord* record;
    int trace;
    int block;
    std::string creationTime;  // of the current data; shown when the record has no time
    uint32_t warningsMask;
};

CurveDetailTexts FormatCurveDetails(const CurveDetailSource& source);

// The warnings that the box shows: the record's bits within the mask (0: no box).
int ShownWarnings(int recordWarnings, uint32_t mask);
// The box's text after the library's warnings text.
std::string CurveWarningsMessage(const std::string& libraryText);
