/*
 * Checks that a temporary file's name is built from target, process id and counter, that the id
 * can be read back out of it, and that names of any other form give 0.
 */
#include "platform/common/TemporaryName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TemporaryName, NamesTheProcessAndTheCounterBesideTheTarget) {
    EXPECT_EQ(Files::temporaryName("data.bin", 4242, 7), "data.bin.4242.7.tmp");
    EXPECT_EQ(Files::temporaryOwner(Files::temporaryName("data.bin", 4242, 7), "data.bin"), 4242u);
}

struct NotOurs {
    const char* file;
};

class TemporaryNameOfAnotherForm : public testing::TestWithParam<NotOurs> {};

// Only "<name>.<process id>.<counter>.tmp" is a save's leftover; everything else beside
// data.bin stays where it is.
TEST_P(TemporaryNameOfAnotherForm, HasNoOwner) {
    // 0 stands for "no owner", so a real process id of 0 could not be told apart from a refusal.
    EXPECT_EQ(Files::temporaryOwner(GetParam().file, "data.bin"), 0u) << GetParam().file;
}

// Each name breaks the form in its own way: "data.bin.12.tmp" has one number too few,
// "data.bin.1.2.3.tmp" one too many, "other.bin.12.3.tmp" belongs to another target, and the
// ten-digit id is refused although 1234567890 fits in 32 bits.
INSTANTIATE_TEST_SUITE_P(Table, TemporaryNameOfAnotherForm,
                         testing::Values(NotOurs{"data.bin"}, NotOurs{"data.bin.lock"},
                                         NotOurs{"data.bin.tmp"}, NotOurs{"data.bin.12.tmp"},
                                         NotOurs{"data.bin..3.tmp"}, NotOurs{"data.bin.12..tmp"},
                                         NotOurs{"data.bin.1.2.3.tmp"}, NotOurs{"data.bin.x1.2.tmp"},
                                         NotOurs{"data.bin.1234567890.2.tmp"}, NotOurs{"other.bin.12.3.tmp"},
                                         NotOurs{"data.bin.12.3.tmq"}, NotOurs{"data.binx12.3.tmp"}));

} // namespace
