/*
 * Checks formatTime, which turns seconds into the text of the records and the clock, against a
 * table of exact results. Below a minute the text is SS.d, from 60 seconds on it is MM:SS.d with
 * as many minute digits as needed, and a negative time gives N/A.
 */
#include "gui/TimeFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct TimeCase {
    double seconds;
    const char* text;
};

class TimeFormatTest : public ::testing::TestWithParam<TimeCase> {};

} // namespace

TEST_P(TimeFormatTest, FormatsAsTheRecordsAndClockShowIt) {
    EXPECT_EQ(formatTime(GetParam().seconds), GetParam().text) << GetParam().seconds;
}

// Digits after the tenths are cut, not rounded, so 599.95 stays at 09:59.9 and does not carry over
// to 10:00.0.
INSTANTIATE_TEST_SUITE_P(Table, TimeFormatTest,
                         ::testing::Values(TimeCase{-1.0, "N/A"}, TimeCase{-1e-9, "N/A"},
                                           TimeCase{0.0, "00.0"}, TimeCase{5.123, "05.1"},
                                           TimeCase{9.96, "09.9"}, TimeCase{59.99, "59.9"},
                                           TimeCase{60.0, "01:00.0"}, TimeCase{61.25, "01:01.2"},
                                           TimeCase{600.5, "10:00.5"}, TimeCase{6000.0, "100:00.0"},
                                           TimeCase{10.0, "10.0"}, TimeCase{599.95, "09:59.9"},
                                           TimeCase{3599.0, "59:59.0"}, TimeCase{36000.0, "600:00.0"}));

// Stored records come from data.bin and can hold any double.
INSTANTIATE_TEST_SUITE_P(HugeValues, TimeFormatTest,
                         ::testing::Values(TimeCase{1e20, "1666666666666666666:40.0"},
                                           TimeCase{std::numeric_limits<double>::denorm_min(), "00.0"},
                                           // Not negative, so a time: without its sign ("0-0.0" before).
                                           TimeCase{-0.0, "00.0"}));

TEST(TimeFormatHugeTest, ValuesBeyondSixtyFourBitMinutesStillFormat) {
    // 1e300 / 60 is about 1.67e298, so the minutes alone have 299 digits and start with 166.
    const std::string text = formatTime(1e300);
    ASSERT_GT(text.size(), 300u);
    EXPECT_EQ(text.substr(0, 3), "166");
    const std::size_t colon = text.find(':');
    ASSERT_NE(colon, std::string::npos);
    EXPECT_EQ(text.size() - colon, 5u); // ":SS.d"
    EXPECT_EQ(text.substr(text.size() - 2), ".0");

    // Multiplying this value by 10 to get tenths would overflow to infinity; a colon in the text
    // shows that minutes and seconds were still split.
    const std::string largest = formatTime(std::numeric_limits<double>::max());
    EXPECT_NE(largest.find(':'), std::string::npos);
}
