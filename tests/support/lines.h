// SPDX-License-Identifier: GPL-3.0-or-later
// Looking for lines in what the engine printed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

inline size_t count_line(const Lines& lines, const std::string& text) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

inline bool has_line(const Lines& lines, const std::string& text) { return count_line(lines, text) > 0; }

inline size_t count_prefix(const Lines& lines, const std::string& prefix) {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

inline bool has_prefix(const Lines& lines, const std::string& prefix) { return count_prefix(lines, prefix) > 0; }

// A line that contains the text anywhere.
inline bool mentions(const Lines& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The last n lines, one text, for failure messages.
inline std::string last_lines(const Lines& lines, size_t n = 30) {
    std::string text;
    for (size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i) text += lines[i] + "\n";
    return text;
}

// The text as lines, without their line ends.
inline Lines split_lines(const std::string& text) {
    Lines lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The expected lines appear in this order (other lines may come between).
inline testing::AssertionResult in_order(const Lines& lines, const Lines& expected) {
    size_t at = 0;
    for (const std::string& want : expected) {
        while (at < lines.size() && lines[at] != want) ++at;
        if (at == lines.size())
            return testing::AssertionFailure() << "missing or out of order: \"" << want << "\"; the output ends:\n"
                                               << last_lines(lines, 30);
        ++at;
    }
    return testing::AssertionSuccess();
}
