// CHistogram::FormatAsciiHistogram: the tab-separated text of the shown valid curves
// for the clipboard and the ".dat" export. Every append is bounded by the buffer.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

#include "control_access.h"

namespace {

const char* const kNoValidDataText = "None of the selected curves contain valid data!";
const char* const kDifferentResolutionsText =
    "Warning!\nThe curves have different resolutions!\nAll channels of all curves will be copied.";

// Room kept free before each count and each row end.
constexpr int kReserve = 20;

// Appends formatted text; once something does not fit, nothing more is written.
class BoundedText {
  public:
    BoundedText(char* buffer, int size) : m_buffer(buffer), m_size(size) {
        if (m_buffer == nullptr || m_size <= 0) {
            m_full = true;
        } else {
            m_buffer[0] = '\0';
        }
    }
    void Append(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (m_full) return;
        va_list args;
        va_start(args, format);
        const int room = m_size - m_length;
        const int n = std::vsnprintf(m_buffer + m_length, static_cast<size_t>(room), format, args);
        va_end(args);
        if (n < 0 || n >= room) {
            m_buffer[m_length] = '\0';  // the cut piece is dropped whole
            m_full = true;
            return;
        }
        m_length += n;
    }
    // Before each count and row end: stops when the reserve is reached.
    bool Room() {
        if (!m_full && m_length >= m_size - kReserve) m_full = true;
        return !m_full;
    }
    // Characters written, or at least the buffer size when the text did not fit.
    int Result() const {
        if (!m_full) return m_length;
        return std::max(m_length + kReserve, m_size > 0 ? m_size : kReserve);
    }

  private:
    char* m_buffer;
    int m_size;
    int m_length = 0;
    bool m_full = false;
};

std::string LocalTimeText(std::time_t now) {
    std::tm local{};
#ifdef _WIN32
    const bool ok = localtime_s(&local, &now) == 0;
#else
    const bool ok = localtime_r(&now, &local) != nullptr;
#endif
    char text[256];
    if (!ok || std::strftime(text, sizeof text, "%c", &local) == 0) return "";
    return text;
}

}  // namespace

int CHistogram::FormatAsciiHistogram(char* buffer, int bufferSize, int allChannels) {
    if (buffer != nullptr && bufferSize > 0) buffer[0] = '\0';  // empty until written
    std::vector<int> traces;  // taking part: shown, with a valid block
    for (int k = 0; k < kDisplayTraces; ++k) {
        const TraceMapEntry& e = m_display.traceMap[k];
        if (e.shown && e.block >= 0 && e.block < kCurveBlocks && m_blockValid[e.block]) {
            traces.push_back(k);
        }
    }
    auto resolution = [this](int k) { return m_curves[m_display.traceMap[k].block].resolution; };
    const double reference = traces.empty() ? 0.0 : resolution(traces.front());
    if (reference == 0.0) {
        control::Host(*this).ShowMessage(kNoValidDataText);
        return 0;
    }
    bool all = allChannels != 0;
    if (!all && traces.size() > 1) {
        bool differ = false;
        for (int k : traces) differ = differ || resolution(k) != reference;
        if (differ) {
            if (!control::Host(*this).AskOkCancel(kDifferentResolutionsText)) return 0;
            all = true;
        }
    }
    int from = 0;
    int to = kHistogramBins;
    if (!all) {
        // Time-axis limits in ps, in 64 bits.
        const double startPs = static_cast<double>(int64_t{m_display.timeAxisFrom} * 1000);
        const double endPs = static_cast<double>(int64_t{m_display.timeAxisTo} * 1000);
        auto reaches = [&](int bin, double ps) {
            for (int k : traces) {
                const double r = resolution(k);
                if (r > 0 && bin * r >= ps) return true;
            }
            return false;
        };
        from = 0;
        while (from < kHistogramBins && !reaches(from, startPs)) ++from;
        to = from;
        while (to < kHistogramBins && !reaches(to, endPs)) ++to;
    }

    BoundedText text(buffer, bufferSize);
    text.Append("#Tessarin 770 Histogram Data");
    text.Append("\t\t\t%s", LocalTimeText(Now()).c_str());
    text.Append("\r\n#channels per curve\r\n%d", to - from);
    text.Append("\r\n#display curve no.\r\n");
    for (int k : traces) text.Append("%d\t", k);
    text.Append("\r\n#memory block no.\r\n");
    for (int k : traces) text.Append("%d\t", m_display.traceMap[k].block);
    text.Append("\r\n#ns/bin\r\n");
    for (int k : traces) text.Append("%4.4f\t", resolution(k) / 1000);
    text.Append("\r\n#counts\r\n");
    std::vector<const uint32_t*> columns;
    for (int k : traces) {
        if (const uint32_t* counts = CountBuffer(m_display.traceMap[k].block))
            columns.push_back(counts);
    }
    for (int bin = from; bin < to; ++bin) {
        for (const uint32_t* counts : columns) {
            if (!text.Room()) return text.Result();
            text.Append("%u\t", counts[bin]);
        }
        if (!text.Room()) return text.Result();
        text.Append("\r\n");
    }
    return text.Result();
}
