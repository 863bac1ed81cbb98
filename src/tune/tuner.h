// SPDX-License-Identifier: GPL-3.0-or-later
// The tuner: fits the weights of a linear, tapered evaluation to game results.
//
// Each position is traced once into its nonzero coefficients (White's count
// minus Black's, per weight), its phase and its endgame scale, so that its
// White score for weights w is
//   e = (sum c_i * w_i.mg * phase * 128 + sum c_i * w_i.eg * (PHASE_MAX - phase) * scale)
//       / (PHASE_MAX * 128)
// (in floating point here). Its predicted result is the logistic
// sigmoid(K * e / 400) = 1 / (1 + 10^(-K * e / 400)), and the loss is the mean
// squared difference between predicted results and targets. The target is
// the game's result, or with lambda < 1 a blend with the recorded search
// score: lambda * result + (1 - lambda) * sigmoid(K * score / 400).
//
// K is fitted first (with the starting weights), then the weights by Adam over
// mini-batches. Work is split into chunks of fixed size, summed in chunk order,
// so that the same data, options and seed give the same weights for any
// thread count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/modern/modern_terms.h"

// The evaluation being tuned.
struct TuneModel {
    int weight_count;
    // Fills coeff[0 .. weight_count) (White's count minus Black's), the phase
    // (0 .. PHASE_MAX) and the endgame scale (0 .. 128) of a position.
    void (*trace)(const Position& position, int16_t* coeff, int& phase, int& scale);
    const char* (*weight_name)(int index);
    const EvalPair* start;  // the weights to start from (weight_count pairs)
};

// The modern evaluation (eval/modern/modern_eval.h) with its built-in weights.
TuneModel modern_tune_model();

struct TuneTerm {
    uint16_t index;
    int16_t coeff;
};

struct TuneEntry {
    uint32_t first;   // its terms: terms[first .. first + count)
    uint16_t count;
    uint8_t phase;
    uint8_t scale;
    float result;     // 1, 0.5 or 0 from White's side
    float score;      // the recorded search score (White's side), 0 when none
};

struct TuneData {
    int weight_count = 0;
    std::vector<TuneEntry> entries;
    std::vector<TuneTerm> terms;
};

// Reads one "FEN | result | score" line (the score may be left out). False
// when the line is not one.
bool tune_parse_line(const std::string& line, Position& position, double& result, double& score);

// Adds one position with its result and score to the data.
void tune_add_position(TuneData& data, const TuneModel& model, const Position& position, double result, double score);

// Reads a data file into `data` (at most `limit` positions; 0 all). False, with
// the file and line in `error`, when a line is not a position record.
bool tune_load(const std::string& path, const TuneModel& model, TuneData& data, std::string& error, size_t limit = 0);

// Weights as the tuner holds them: mg at 2i, eg at 2i + 1.
using TuneWeights = std::vector<double>;
TuneWeights tune_weights_from(const EvalPair* pairs, int count);

// White's score of entry e for the weights.
double tune_eval(const TuneData& data, const TuneEntry& e, const TuneWeights& w);

// sigmoid(K * eval / 400) with base 10, as above.
double tune_sigmoid(double k, double eval);

struct TuneOptions {
    int threads = 1;
    int epochs = 20;
    size_t batch = 16384;   // positions per Adam step; 0: the whole data
    double learning_rate = 1.0;
    double lambda = 1.0;    // weight of the game result in the target
    uint64_t seed = 1;
    double k = 0;           // 0: fit K first
    bool progress = true;   // a line per epoch on standard error
};

// The mean squared error of sigmoid(k * eval / 400) against targets, and the K
// in [0.05, 10] that minimises it (golden-section search).
double tune_k_error(const std::vector<double>& evals, const std::vector<double>& targets, double k, int threads);
double tune_fit_k(const std::vector<double>& evals, const std::vector<double>& targets, int threads);

// The loss over all data and its gradient by the weights (same layout),
// computed analytically.
double tune_loss(const TuneData& data, const TuneWeights& w, double k, double lambda, int threads);
double tune_gradient(const TuneData& data, const TuneWeights& w, double k, double lambda, int threads,
                     TuneWeights& gradient);

// Fits K (unless options.k is set: then that) and runs the epochs from `w`,
// which it leaves tuned. Returns the K used.
double tune_run(const TuneData& data, TuneWeights& w, const TuneOptions& options);

// Writes the weights, rounded, as the header src/eval/modern/modern_weights.h
// is: a constexpr table of pairs in index order, each with its index and name,
// and a "// Made by: " line with the command. False, with a message, when the
// file cannot be written.
bool tune_write_header(const std::string& path, const TuneWeights& w, const TuneModel& model,
                       const std::string& command, std::string& error);

// Reads the pairs of such a header back, in order (and the command line of its
// "Made by" line). False, with a message, when the file cannot be read or
// holds no table.
bool tune_read_header(const std::string& path, std::vector<EvalPair>& pairs, std::string& made_by, std::string& error);
