/*
 * Writes the event-filter dialog's values as settings-file text and reads such text back into the
 * dialog's form. FormatEfsText turns the form into a header, a "[MainFilter]" section and six
 * keys, with the time range in picoseconds and the channel boxes as hexadecimal masks. LoadEfsText
 * reads the same keys back: each one goes through IniFindValue, ScanNumber and a range check in
 * ReadFilterFile. The masks are then turned back into boxes by ApplyMask.
 */
#include "efs_file.h"

#include <cstdio>
#include <optional>

#include "ini_profile.h"

namespace ts770 {
namespace {

// Every key is looked up in this section, so it has to match the "[MainFilter]" header that
// FormatEfsText writes.
constexpr char kSection[] = "MainFilter";

// Formats one int into a 128-byte buffer; snprintf cuts longer output. Each format string here is
// one short line.
std::string Printf(const char* format, int value) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Gives the value of a hexadecimal digit in either case, or -1. The decimal scan uses it too and
// stops at any digit of 10 or more.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Scans one number the way "%d" or "%x" would (leading blanks, a sign, for hex an
// optional 0x), but reports overflow: nothing when no digit scans, or the value with an
// overflow flag.
struct Scanned {
    long long value = 0;
    bool overflow = false;
};

// For example, " 0x103 ; bits" scans to 259: the scan stops at the blank, so an inline comment
// never reaches the number. A "0x" is skipped only when a hex digit follows it, so "0x" alone
// scans as 0 and stops at the 'x'.
std::optional<Scanned> ScanNumber(const std::string& s, EfsScan scan) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const int base = scan == EfsScan::Hex ? 16 : 10;
    if (base == 16 && i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        HexDigit(s[i + 2]) >= 0)
        i += 2;
    Scanned out;
    bool any = false;
    for (; i < s.size(); ++i) {
        const int d = HexDigit(s[i]);
        if (d < 0 || d >= base) break;
        any = true;
        if (out.value > (1LL << 40)) out.overflow = true;  // far beyond any accepted range
        if (!out.overflow) out.value = out.value * base + d;
    }
    if (!any) return std::nullopt;
    // The sign is applied after the digits are gathered, so "-5" gives -5, which every range of
    // LoadEfsText then rejects.
    if (negative) out.value = -out.value;
    return out;
}

// For example, key "enable" in "MainFilter" of a.efs gives "'enable' in section 'MainFilter' in
// file a.efs".
std::string Where(const char* key, const char* section, const std::string& file) {
    return std::string("'") + key + "' in section '" + section + "' in file " + file;
}

// A box is ticked only for a channel the instrument has. With mask 0x103 and one input channel,
// box 0 is ticked, box 1 is not, and sync becomes true. A clear sync bit leaves *sync unchanged.
void ApplyMask(long mask, int inputChannels, bool (&boxes)[kFilterBoxChannels], bool* sync) {
    for (int i = 0; i < kFilterBoxChannels; ++i)
        boxes[i] = i < inputChannels && (mask & (1L << i)) != 0;
    if (mask & kFilterSyncBit) *sync = true;
}

}  // namespace

// A time range of 4.1 ns is written as 4100 (picoseconds), and the masks as three upper-case hex
// digits, such as 0x103. In T3 the masks never carry the sync bit.
std::string FormatEfsText(const FilterForm& form, bool t2, const EfsStamp& stamp) {
    std::string text = "; Brondvale Tessarin 770 Event Filter Settings\n";
    text += "; Tessarin 770 Software Version " + stamp.fileVersion + " " + stamp.buildDate + "\n\n";
    text += "[MainFilter]\n\n";
    text += Printf("enable = %d ; must be 0 or 1\n", form.enable ? 1 : 0);
    text += Printf("inverse = %d ;  must be 0 or 1\n", form.inverse ? 1 : 0);
    text += Printf("timerange = %d ; must be 0..160000\n", FilterTimeRangePs(form.timeRangeNs));
    text += Printf("matchcnt = %d ; must be 0..6 or 1..6 when inverse is 1\n\n", form.matchCount);
    text += Printf(
        "usechans = 0x%03X ; bitwise encoded, must be 0x000..0x103 or 0x000..0x003 in T3 Mode\n",
        FilterUseMask(form, t2));
    text += Printf(
        "passchans = 0x%03X ; bitwise encoded, must be 0x000..0x103 or 0x000..0x003 in T3 Mode\n",
        FilterPassMask(form, t2));
    return text;
}

// A missing key and a value with no digits give the same "Cannot find" text; overflow and
// out-of-range give "Invalid value". On failure *value is untouched, and on success *message is
// untouched.
int ReadFilterFile(const std::string& text, const char* section, const char* key, EfsScan scan,
                   long minimum, long maximum, const std::string& file, long* value,
                   std::string* message) {
    const std::optional<std::string> raw = IniFindValue(text, section, key);
    const std::optional<Scanned> scanned = raw ? ScanNumber(*raw, scan) : std::nullopt;
    if (!scanned) {
        *message = "Cannot find parameter " + Where(key, section, file);
        return 0;
    }
    if (scanned->overflow || scanned->value < minimum || scanned->value > maximum) {
        *message = "Invalid value for parameter " + Where(key, section, file);
        return 0;
    }
    *value = static_cast<long>(scanned->value);
    return 1;
}

// The keys are read in this order: timerange, matchcnt, enable, inverse, usechans, passchans. All
// of them share v. Form fields set before a failing key keep their new values.
bool LoadEfsText(const std::string& text, const std::string& file, int inputChannels,
                 FilterForm* form, std::string* message) {
    long v = 0;
    auto read = [&](const char* key, EfsScan scan, long lo, long hi) {
        return ReadFilterFile(text, kSection, key, scan, lo, hi, file, &v, message) == 1;
    };
    if (!read("timerange", EfsScan::Decimal, 0, kFilterTimeRangeMaxPs)) return false;
    // The file holds picoseconds, and the form holds nanoseconds: 4100 becomes 4.1.
    form->timeRangeNs = static_cast<float>(v) / 1000.0f;
    if (!read("matchcnt", EfsScan::Decimal, kFilterMatchCountMin, kFilterMatchCountMax))
        return false;
    form->matchCount = static_cast<int>(v);
    if (!read("enable", EfsScan::Decimal, 0, 1)) return false;
    form->enable = v != 0;
    if (!read("inverse", EfsScan::Decimal, 0, 1)) return false;
    form->inverse = v != 0;
    // Masks up to 0x10F pass the range check, but ApplyMask only looks at the two box bits and the
    // sync bit. Bits 2 and 3 are accepted and have no effect.
    if (!read("usechans", EfsScan::Hex, 0, 0x10F)) return false;
    ApplyMask(v, inputChannels, form->chanUse, &form->syncUse);
    if (!read("passchans", EfsScan::Hex, 0, 0x10F)) return false;
    ApplyMask(v, inputChannels, form->chanPass, &form->syncPass);
    return true;
}

}  // namespace ts770
