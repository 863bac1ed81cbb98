// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/stats.h"

#include <cstring>

#include "app/log.h"
#include "engine/game_state.h"
#include "engine/timeman.h"
#include "eval/eval.h"
#include "moves/notation.h"
#include "search/ordering.h"

// The memset zeroes every field, the fail-low flag and the principal-variation depths included, so
// start_time has to be set after it.
void clear_search_stats(SearchStats& stats) {
    std::memset(&stats, 0, sizeof stats);
    stats.start_time = read_clock();
}

// Only the counters are summed: start_time, nodes_since_check, failed_low, pv_depth, pv_max_ply
// and sel_depth stay as they are in total.
void add_search_counters(SearchStats& total, const SearchStats& helper) {
    total.nodes += helper.nodes;
    total.qnodes += helper.qnodes;
    total.hash_probes += helper.hash_probes;
    total.hash_hits += helper.hash_hits;
    total.hash_fail_highs += helper.hash_fail_highs;
    total.hash_fail_lows += helper.hash_fail_lows;
    total.hash_exact += helper.hash_exact;
    total.fail_highs += helper.fail_highs;
    total.fail_highs_first += helper.fail_highs_first;
    total.qsearch_prunes += helper.qsearch_prunes;
    total.pp_extensions += helper.pp_extensions;
    total.recapture_extensions += helper.recapture_extensions;
    total.single_reply_extensions += helper.single_reply_extensions;
    total.check_extensions += helper.check_extensions;
}

void print_search_stats(Position& position, const SearchStats& s, int32_t score) {
    using ul = unsigned long;
    // The added millisecond keeps the divisor at 1 or more when the search has just started; nodes
    // divided by milliseconds gives thousands of nodes per second.
    const uint64_t ms = static_cast<uint64_t>(read_clock() - s.start_time + 1);
    const uint64_t total = s.nodes + s.qnodes;
    const char* rule = "\n======================================================================\n";
    EngineLog(1, rule);
    // The total is the sum of the two counts after each is divided by 1000, so 1999 interior and
    // 1999 quiescence nodes print as 2k.
    EngineLogf(1, "nodes  ==> interior: %luk; quiescence: %luk; total: %luk; nps: %luk\n", ul(s.nodes / 1000),
               ul(s.qnodes / 1000), ul(s.nodes / 1000 + s.qnodes / 1000), ul(total / ms));
    // The +1 in each divisor avoids dividing by zero. Hits are a percentage of probes and
    // fail-highs a percentage of hits: 500 probes with 250 hits give 250*100/501 = 49%.
    EngineLogf(1, "hash   ==> probes: %luk; hits: %luk (%lu%%); fh: %luk (%lu%%); fl: %luk; ex: %luk\n",
               ul(s.hash_probes / 1000), ul(s.hash_hits / 1000), ul(s.hash_hits * 100 / (s.hash_probes + 1)),
               ul(s.hash_fail_highs / 1000), ul(s.hash_fail_highs * 100 / (s.hash_hits + 1)),
               ul(s.hash_fail_lows / 1000), ul(s.hash_exact / 1000));
    // With 9000 fail-highs, 8100 of them on the first move, this prints 8100/91 = 89%.
    EngineLogf(1, "ord    ==> fh_1st: %lu%%\n", ul(s.fail_highs_first / (s.fail_highs / 100 + 1)));
    EngineLogf(1, "ext    ==> pp: %lu; recap: %lu; check: %lu; 1reply: %lu\n", ul(s.pp_extensions),
               ul(s.recapture_extensions), ul(s.check_extensions), ul(s.single_reply_extensions));
    EngineLogf(1, "prunes ==> qsearch: %lu\n", ul(s.qsearch_prunes));
    EngineLog(1, rule);

    // The server line is printed only in ICS mode and not while pondering.
    if (game.ics_mode.load() == 0 || game.pondering.load() != 0) return;
    int32_t shelter = 0, scaled = 0;
    if (position.game_stage < 2) {
        shelter = king_shelter(position);
        if (position.side_to_move == BLACK) shelter = -shelter;
        // The shelter is turned to the side to move's view, then scaled by the material left: 40
        // with 3800 in all gives 40*3800/7600 = 20.
        scaled = shelter * (position.white_material + position.black_material) / 7600;
    }
    char line[1400];
    pv_to_text(line, sizeof line, root_pv, position);
    // Kibitz when the opponent is a computer, whisper otherwise.
    print_stdout(game.opponent_is_computer.load() ? "tellics kibitz " : "tellics whisper ");
    // The q percentage is qnodes divided by one hundredth of the total plus one.
    print_stdoutf("d=%d/%d, %0.2f (ksr=%0.2f,%0.2f), %0.2f secs, %luk nodes (q=%d%%), %lu kn/s, %s", s.pv_depth,
                  s.pv_max_ply, score / 100.0, shelter / 100.0, scaled / 100.0, static_cast<double>(ms) / 1000.0,
                  ul(total / 1000), static_cast<int>(s.qnodes / (total / 100 + 1)), ul(total / ms), line);
}
