// SPDX-License-Identifier: GPL-3.0-or-later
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

// A command whose argument is its line reads up to the line end and no
// further; the next line's first token is the next command.
TEST_F(InputTest, RestOfLineStopsAtTheLineEnd) {
    feed("name  Joe Smith  \r\nsetboard\nlevel 40 5\n" + std::string(300, 'b') + "\nping 3\nname Ann");
    char token[TOKEN_SIZE];
    char line[TOKEN_SIZE];
    const struct {
        const char* command;
        std::string rest;
    } lines[] = {
        {"name", "Joe Smith"},  // blanks around it and the carriage return dropped
        {"setboard", ""},       // nothing on the line: the next command stays unread
        {"level", "40 5"},
    };
    for (const auto& expected : lines) {
        ASSERT_TRUE(read_token(token));
        EXPECT_STREQ(token, expected.command);
        ASSERT_TRUE(read_rest_of_line(line));
        EXPECT_EQ(std::string(line), expected.rest);
    }
    // A line longer than the buffer is cut and the rest of it consumed.
    ASSERT_TRUE(read_rest_of_line(line));
    EXPECT_EQ(std::string(line), std::string(255, 'b'));
    ASSERT_TRUE(read_token(token));
    EXPECT_STREQ(token, "ping");
    ASSERT_TRUE(read_rest_of_line(line));
    EXPECT_STREQ(line, "3");
    // The last line may lack its line end; then the input is over.
    ASSERT_TRUE(read_token(token));
    ASSERT_TRUE(read_rest_of_line(line));
    EXPECT_STREQ(line, "Ann");
    EXPECT_FALSE(read_rest_of_line(line));
    EXPECT_STREQ(line, "");
}

}  // namespace
