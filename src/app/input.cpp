// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/input.h"

#include <cctype>
#include <climits>

namespace {

// Null stands for stdin; set_command_input points it at another stream.
FILE* input_stream = nullptr;
// Characters read ahead and given back; "%d" may have to return a sign and a
// character after it.
int pushback[4];
// Holds at most four characters; give_back drops any beyond that.
int pushback_count = 0;

FILE* stream() { return input_stream ? input_stream : stdin; }

int next_char() {
    // Characters that were given back come out last in, first out: for "-x", read_integer gives
    // back 'x' and then '-', so '-' is read first.
    if (pushback_count > 0) return pushback[--pushback_count];
    return std::fgetc(stream());
}

void give_back(int c) {
    // EOF is never stored, so the end of input is found again by reading the stream itself.
    if (c != EOF && pushback_count < 4) pushback[pushback_count++] = c;
}

int skip_space() {
    int c = next_char();
    while (c != EOF && std::isspace(c)) c = next_char();
    return c;
}

}  // namespace

void set_command_input(FILE* s) {
    input_stream = s;
    // Any given-back characters belonged to the old stream and are discarded.
    pushback_count = 0;
}

bool read_token(char* buffer) {
    int c = skip_space();
    if (c == EOF) {
        buffer[0] = '\0';
        return false;
    }
    size_t length = 0;
    while (c != EOF && !std::isspace(c)) {
        // Characters past the 255th are still read, but they are not stored.
        if (length < TOKEN_SIZE - 1) buffer[length++] = static_cast<char>(c);
        c = next_char();
    }
    buffer[length] = '\0';
    give_back(c);  // the delimiter stays in the stream, as with "%s"
    return true;
}

bool read_integer(int32_t& value) {
    int c = skip_space();
    int sign = 1;
    int sign_char = 0;
    if (c == '-' || c == '+') {
        sign_char = c;
        if (c == '-') sign = -1;
        c = next_char();
    }
    if (c == EOF || !std::isdigit(c)) {
        give_back(c);
        if (sign_char) give_back(sign_char);
        return false;
    }
    long long magnitude = 0;
    while (c != EOF && std::isdigit(c)) {
        // Digits stop counting once the magnitude passes INT_MAX + 1, so the long long cannot
        // overflow while the remaining digits are still consumed; "99999999999" becomes INT_MAX
        // and "-2147483648" becomes INT_MIN.
        if (magnitude <= INT_MAX + 1LL) magnitude = magnitude * 10 + (c - '0');
        c = next_char();
    }
    give_back(c);
    long long result = sign * magnitude;
    if (result > INT_MAX) result = INT_MAX;
    if (result < INT_MIN) result = INT_MIN;
    value = static_cast<int32_t>(result);
    return true;
}

bool read_rest_of_line(char* buffer) { return read_rest_of_line(buffer, TOKEN_SIZE); }

bool read_rest_of_line(char* buffer, size_t size) {
    int c = next_char();
    while (c == ' ' || c == '\t') c = next_char();
    size_t length = 0;
    while (c != EOF && c != '\n') {
        if (length < size - 1) buffer[length++] = static_cast<char>(c);
        c = next_char();
    }
    // A blank line still returns true with an empty buffer; false comes only when input ends with
    // nothing read on the line.
    const bool at_end = c == EOF && length == 0;
    while (length > 0 && std::isspace(static_cast<unsigned char>(buffer[length - 1]))) --length;  // also a '\r'
    buffer[length] = '\0';
    return !at_end;
}

bool read_line_token(char* buffer) {
    int c = next_char();
    while (c != EOF && c != '\n' && std::isspace(c)) c = next_char();  // blanks, tabs and a '\r'
    // The line end is consumed and not given back, so the next read starts on the following line.
    if (c == EOF || c == '\n') {
        buffer[0] = '\0';
        return false;
    }
    give_back(c);
    return read_token(buffer);
}
