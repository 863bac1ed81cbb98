// SPDX-License-Identifier: GPL-3.0-or-later
// The two search styles. Classic is the engine's original search (search/*.cpp
// outside modern/): its fractional plies, its two-table ordering and its time
// rule. Modern (search/modern/) is a second search on the same board, moves,
// evaluation, tables, threads and protocols, with the pruning, reductions and
// time use of today's strong engines. The driver reads the style once, when a
// search starts; no node of either search asks for it.
#pragma once

enum class SearchStyle { classic = 0, modern = 1 };

// The style of the next searches (classic until set). Safe on any thread.
SearchStyle search_style();
void set_search_style(SearchStyle style);

// "classic" or "modern".
const char* search_style_name(SearchStyle style);

// Reads a style's name (exactly "classic" or "modern"); false, leaving style
// unchanged, for anything else.
bool parse_search_style(const char* text, SearchStyle& style);
