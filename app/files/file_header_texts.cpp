// Header texts, creation time and GUID of the files the program writes.
#include "file_header_texts.h"

#include "histogram.h"
#include "tagged_file.h"

std::time_t FileClockNow(const CHistogram& model) {
    const ModelServices& s = model.Services();
    // Without a clock service the system time is used; a set clock gives fixed times.
    return s.clock != nullptr ? s.clock() : std::time(nullptr);
}

void FormatLocalTimeText(std::time_t time, char (&field)[18]) {
    std::tm local{};
#ifdef _WIN32
    const bool ok = localtime_s(&local, &time) == 0;
#else
    const bool ok = localtime_r(&time, &local) != nullptr;
#endif
    char text[64];
    // A failed conversion or an overlong text leaves an empty text. The format gives 17
    // characters, which with the terminator fill the 18-byte field.
    if (!ok || std::strftime(text, sizeof text, "%d/%m/%y %H:%M:%S", &local) == 0) text[0] = '\0';
    CopyFixedText(field, text);
}

void FillWrittenHeaderTexts(CHistogram& model) {
    const ModelServices& s = model.Services();
    FileHeaderInfo& h = model.m_header;
    CopyFixedText(h.productName, s.productName.c_str());
    CopyFixedText(h.contentVersion, s.contentVersion.c_str());
    CopyFixedText(h.creatorName, s.creatorSoftwareName.c_str());
    CopyFixedText(h.creatorVersion, s.programVersion.c_str());
    FormatLocalTimeText(FileClockNow(model), h.creationTime);
}

double FileCreatingDateTime(const CHistogram& model) {
    // The model's clock gives whole seconds, so the value can be reproduced; otherwise the system
    // time with its milliseconds is used.
    if (model.Services().clock != nullptr) return TffTimeToDateTime(FileClockNow(model));
    return TffNowDateTime();
}

std::string FileGuidText(const CHistogram& model) {
    char text[39] = {};
    const ModelServices& s = model.Services();
    if (s.makeFileGuid && s.makeFileGuid(text)) {
        // Forces a terminator at the last byte in case the service filled all 39 bytes.
        text[38] = '\0';
        return text;
    }
    return std::string();
}

std::string AssuredContentText(const CHistogram& model, int storedCurves) {
    std::string text = model.Services().productName;
    // For example, product "P" with 3 stored curves gives "P: HWSETG SWSETG BinDATA".
    text += storedCurves > 0 ? ": HWSETG SWSETG BinDATA" : ": HWSETG SWSETG";
    return text;
}
