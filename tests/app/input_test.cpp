#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "app/input.h"

namespace {

// Feeds the text to the command input for the life of the fixture.
class InputTest : public testing::Test {
  protected:
    void feed(const std::string& text) {
        text_ = text;
        stream_ = fmemopen(text_.data(), text_.size(), "r");
        set_command_input(stream_);
    }
    void TearDown() override {
        set_command_input(nullptr);
        if (stream_) std::fclose(stream_);
    }
    std::string text_;
    FILE* stream_ = nullptr;
};

TEST_F(InputTest, TokensAndIntegersShareOneStream) {
    feed("  level 40 5 0\nping\t-7 sd +12");
    char token[TOKEN_SIZE];
    int32_t value = 0;
    ASSERT_TRUE(read_token(token));
    EXPECT_STREQ(token, "level");
    ASSERT_TRUE(read_integer(value));
    EXPECT_EQ(value, 40);
    ASSERT_TRUE(read_integer(value));
    EXPECT_EQ(value, 5);
    ASSERT_TRUE(read_integer(value));
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(read_token(token));
    EXPECT_STREQ(token, "ping");
    ASSERT_TRUE(read_integer(value));
    EXPECT_EQ(value, -7);
    ASSERT_TRUE(read_token(token));
    EXPECT_STREQ(token, "sd");
    ASSERT_TRUE(read_integer(value));
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(read_token(token));
}

TEST_F(InputTest, IntegerScanStopsAtTheFirstOtherCharacter) {
    feed("5:30 -x abc");
    char token[TOKEN_SIZE];
    int32_t value = 99;
    ASSERT_TRUE(read_integer(value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(read_integer(value));  // ":30" holds no leading digit
    EXPECT_EQ(value, 5);
    ASSERT_TRUE(read_token(token));
    EXPECT_STREQ(token, ":30");
    EXPECT_FALSE(read_integer(value));  // a sign without digits is given back too
    ASSERT_TRUE(read_token(token));
    EXPECT_STREQ(token, "-x");
}

TEST_F(InputTest, OutOfRangeIntegersAreClamped) {
    feed("99999999999999999999 -99999999999 2147483647");
    int32_t value = 0;
    ASSERT_TRUE(read_integer(value));
    EXPECT_EQ(value, INT_MAX);
    ASSERT_TRUE(read_integer(value));
    EXPECT_EQ(value, INT_MIN);
    ASSERT_TRUE(read_integer(value));
    EXPECT_EQ(value, INT_MAX);
}

TEST_F(InputTest, LongTokensAreCut) {
    feed(std::string(1000, 'a') + " next");
    char token[TOKEN_SIZE];
    ASSERT_TRUE(read_token(token));
    EXPECT_EQ(std::string(token), std::string(255, 'a'));
    ASSERT_TRUE(read_token(token));
    EXPECT_STREQ(token, "next");
}

}  // namespace
