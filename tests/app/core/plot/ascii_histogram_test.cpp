// The ASCII histogram text byte for byte: header, sections, the rows of the time
// window, different resolutions, no valid trace and buffers too small.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace {

// Each test starts with every display trace hidden and a 10 to 14 ns time window, so only the
// traces a test maps itself reach the text.
class AsciiHistogram : public ModelFixture {
  protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // Hiding all traces first keeps whatever the fixture maps by default out of the expected
        // columns.
        for (TraceMapEntry& e : model->m_display.traceMap) e.shown = 0;
        model->m_display.timeAxisFrom = 10;  // ns
        model->m_display.timeAxisTo = 14;
    }
    // Block b on display trace k with a valid curve: count of bin i = base + i.
    void ValidCurve(int k, int block, double resolutionPs, uint32_t base) {
        // Maps display trace k to the block and marks it shown; validity is a separate flag per
        // block, set on the next line.
        model->m_display.traceMap[k] = TraceMapEntry{block, 1};
        model->m_blockValid[block] = 1;
        model->m_curves[block].resolution = resolutionPs;
        uint32_t* counts = model->AllocateCountBuffer(block);
        // Counts of base + i make every row show its bin index: with base 100 at 1 ns per bin, the
        // 10 to 14 ns window covers bins 10 to 13 and gives 110 to 113.
        for (int i = 0; i < kHistogramBins; ++i) counts[i] = base + i;
    }
    // The date field as this build's "%c" formats the model's clock.
    static std::string DateField() {
        std::time_t now = 1700000000;
        std::tm local{};
#ifdef _WIN32
        // Both calls fill a local broken-down time for the same instant; only their argument order
        // differs.
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        char text[256];
        // Building the expected header with the same "%c" keeps the comparison independent of the
        // locale's date format.
        std::strftime(text, sizeof text, "%c", &local);
        return text;
    }
    std::string Format(int size, int all, int* result) {
        // Sixteen '#' guard bytes follow the size handed to the formatter, so any write past that
        // size changes a guard and fails the loop below.
        std::vector<char> buffer(static_cast<size_t>(size) + 16, '#');
        *result = model->FormatAsciiHistogram(buffer.data(), size, all);
        for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i) {
            EXPECT_EQ('#', buffer[i]) << "written past the buffer at " << i;
        }
        // A terminator must lie inside the first size bytes, which also makes returning
        // buffer.data() as a string stop inside the buffer.
        EXPECT_NE(nullptr, std::memchr(buffer.data(), '\0', static_cast<size_t>(size)));
        return buffer.data();
    }
};

TEST_F(AsciiHistogram, TwoTracesOfEqualResolutionGiveTheRowsOfTheTimeWindow) {
    ValidCurve(0, 4, 1000.0, 100);  // 1 ns per bin
    ValidCurve(2, 9, 1000.0, 7);
    // Trace 1 is shown, but block 5 is never marked valid, so it gets no column and the trace list
    // reads 0 and 2.
    model->m_display.traceMap[1] = TraceMapEntry{5, 1};  // shown, but no valid data
    int result = 0;
    const std::string text = Format(6000000, 0, &result);
    // Traced: 1000 ps per bin prints as 1.0000 ns/bin, the 4 ns window at 1 ns per bin gives 4
    // channels, and block 9 with base 7 gives 17 to 20 in bins 10 to 13.
    const std::string expected = "#Tessarin 770 Histogram Data\t\t\t" + DateField() +
                                 "\r\n#channels per curve\r\n4"
                                 "\r\n#display curve no.\r\n0\t2\t"
                                 "\r\n#memory block no.\r\n4\t9\t"
                                 "\r\n#ns/bin\r\n1.0000\t1.0000\t"
                                 "\r\n#counts\r\n"
                                 "110\t17\t\r\n111\t18\t\r\n112\t19\t\r\n113\t20\t\r\n";
    EXPECT_EQ(expected, text);
    // The returned length counts the written text without its terminator.
    EXPECT_EQ(static_cast<int>(expected.size()), result);
}

TEST_F(AsciiHistogram, AllChannelsOrDifferentResolutionsWriteEveryBin) {
    ValidCurve(0, 0, 1000.0, 0);
    ValidCurve(1, 1, 2000.0, 0);
    // With all set, every bin is written silently; without it, the unequal resolutions (1 and 2 ns
    // per bin) ask the host once and, answered yes, also write every bin.
    for (int all : {1, 0}) {
        host.askAnswer = true;
        host.messages.clear();
        int result = 0;
        const std::string text = Format(6000000, all, &result);
        EXPECT_NE(std::string::npos, text.find("#channels per curve\r\n65536\r\n"));
        EXPECT_NE(std::string::npos, text.find("#ns/bin\r\n1.0000\t2.0000\t\r\n"));
        // The last row is bin 65535, and both curves have base 0.
        EXPECT_NE(std::string::npos, text.find("\r\n65535\t65535\t\r\n"));
        // 65,536 count rows plus 10 header lines: the title line, five section headers and four
        // value lines.
        EXPECT_EQ(65536 + 10, static_cast<int>(std::count(text.begin(), text.end(), '\n')));
        EXPECT_EQ(all ? 0u : 1u, host.messages.size());
    }
    // Answering no cancels the export: nothing is counted as written and the warning is the last
    // message.
    host.askAnswer = false;  // Cancel
    int result = -1;
    Format(100, 0, &result);
    EXPECT_EQ(0, result);
    EXPECT_EQ(
        "Warning!\nThe curves have different resolutions!\nAll channels of all curves will "
        "be copied.",
        host.messages.back());
}

TEST_F(AsciiHistogram, NoValidTraceWritesNothing) {
    // Neither trace qualifies: trace 0 is shown but its block is not valid, trace 1 has a valid
    // block but is hidden.
    model->m_display.traceMap[0] = TraceMapEntry{3, 1};  // not valid
    model->m_display.traceMap[1] = TraceMapEntry{4, 0};  // valid, hidden
    model->m_blockValid[4] = 1;
    model->m_curves[4].resolution = 1000.0;
    int result = -1;
    Format(1000, 0, &result);
    EXPECT_EQ(0, result);
    EXPECT_EQ(std::vector<std::string>{"None of the selected curves contain valid data!"},
              host.messages);
}

TEST_F(AsciiHistogram, TimeWindowStartBeyond32BitPicoseconds) {
    // At 1,000,000 ps per bin, a 3,000,000 ns start is 3e9 ps, above the signed 32-bit maximum of
    // 2,147,483,647; it maps to bin 3000, and the 2000 ns window gives 2 channels.
    ValidCurve(0, 0, 1000000.0, 0);   // 1 µs per bin
    model->m_display.timeAxisFrom = 3000000;  // 3 ms: 3e9 ps
    model->m_display.timeAxisTo = 3002000;
    int result = 0;
    const std::string text = Format(6000000, 0, &result);
    EXPECT_NE(std::string::npos, text.find("#channels per curve\r\n2\r\n"));
    EXPECT_NE(std::string::npos, text.find("#counts\r\n3000\t\r\n3001\t\r\n"));
}

TEST_F(AsciiHistogram, TooSmallBuffersYieldAtLeastTheirSizeAndStayInside) {
    ValidCurve(0, 0, 1000.0, 0);
    // From one byte up to 100,000, each size that cannot hold the full all-bins text must return
    // at least that size while Format checks the guard bytes and terminator.
    for (int size : {1, 10, 60, 200, 100000}) {
        int result = 0;
        Format(size, 1, &result);
        EXPECT_GE(result, size) << size;
    }
}

}  // namespace
