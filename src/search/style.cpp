// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/style.h"

#include <atomic>
#include <cstring>

namespace {

// Atomic so that any thread may read or set the style; relaxed order, as the value orders no other
// data.
std::atomic<SearchStyle> current_style{SearchStyle::classic};

}  // namespace

SearchStyle search_style() { return current_style.load(std::memory_order_relaxed); }

void set_search_style(SearchStyle style) { current_style.store(style, std::memory_order_relaxed); }

// Any value other than modern is named "classic".
const char* search_style_name(SearchStyle style) { return style == SearchStyle::modern ? "modern" : "classic"; }

// The match is exact and case-sensitive; text must be a NUL-terminated string.
bool parse_search_style(const char* text, SearchStyle& style) {
    if (std::strcmp(text, "classic") == 0) {
        style = SearchStyle::classic;
        return true;
    }
    if (std::strcmp(text, "modern") == 0) {
        style = SearchStyle::modern;
        return true;
    }
    return false;
}
