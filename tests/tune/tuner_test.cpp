// SPDX-License-Identifier: GPL-3.0-or-later
// The tuner: its gradient against a numeric one, a pass that lowers the loss,
// the fit of K, the same weights for any thread count, and the header it
// writes read back. On the committed sample of corvane-datagen positions,
// with a small material-only evaluation of the tests' own beside the real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "board/bittables.h"
#include "eval/modern/modern_eval.h"
#include "support/scratch.h"
#include "tune/tuner.h"

namespace {

// A test evaluation: material alone, phase from the pieces, no scaling.
void material_trace(const Position& p, int16_t* coeff, int& phase, int& scale) {
    const Bitboard white[5] = {p.white_pawns, p.white_bishops, p.white_knights, p.white_rooks, p.white_queens};
    const Bitboard black[5] = {p.black_pawns, p.black_bishops, p.black_knights, p.black_rooks, p.black_queens};
    int pieces[5];
    for (int i = 0; i < 5; ++i) {
        coeff[i] = static_cast<int16_t>(popcount(white[i]) - popcount(black[i]));
        pieces[i] = popcount(white[i]) + popcount(black[i]);
    }
    phase = std::min(PHASE_MAX, pieces[1] + pieces[2] + 2 * pieces[3] + 4 * pieces[4]);
    scale = 96;
}

const char* material_name(int index) {
    static const char* const names[] = {"pawn", "bishop", "knight", "rook", "queen"};
    return index >= 0 && index < 5 ? names[index] : "?";
}

constexpr EvalPair material_start[5] = {{100, 100}, {300, 320}, {300, 300}, {500, 520}, {900, 950}};

TuneModel material_model() { return {5, material_trace, material_name, material_start}; }

const TuneData& sample(const TuneModel& model) {
    static TuneData material, modern;
    TuneData& d = model.trace == material_trace ? material : modern;
    if (d.entries.empty()) {
        std::string error;
        EXPECT_TRUE(tune_load(CORVANE_TEST_DATA "/tune_sample.txt", model, d, error)) << error;
    }
    return d;
}

std::vector<TuneModel> models() { return {material_model(), modern_tune_model()}; }

// The analytic gradient of every weight that the data touches agrees with
// central differences of the loss; untouched weights have none.
TEST(Tuner, GradientMatchesNumericDifferences) {
    for (const TuneModel& model : models()) {
        const TuneData& d = sample(model);
        ASSERT_GT(d.entries.size(), 100u);
        const double k = 1.1, lambda = 0.7;
        TuneWeights w = tune_weights_from(model.start, model.weight_count);
        TuneWeights gradient;
        const double loss = tune_gradient(d, w, k, lambda, 2, gradient);
        EXPECT_NEAR(loss, tune_loss(d, w, k, lambda, 1), 1e-12);
        ASSERT_EQ(gradient.size(), w.size());
        std::vector<bool> touched(w.size(), false);
        for (const TuneTerm& t : d.terms) touched[2 * t.index] = touched[2 * t.index + 1] = true;
        int compared = 0;
        for (size_t j = 0; j < w.size(); ++j) {
            if (!touched[j]) {
                EXPECT_EQ(gradient[j], 0.0) << model.weight_name(static_cast<int>(j / 2));
                continue;
            }
            const double h = 0.01, kept = w[j];
            w[j] = kept + h;
            const double up = tune_loss(d, w, k, lambda, 2);
            w[j] = kept - h;
            const double down = tune_loss(d, w, k, lambda, 2);
            w[j] = kept;
            const double numeric = (up - down) / (2 * h);
            EXPECT_NEAR(gradient[j], numeric, 1e-4 * std::abs(numeric) + 1e-11)
                << model.weight_name(static_cast<int>(j / 2)) << (j % 2 ? " eg" : " mg");
            ++compared;
        }
        EXPECT_GT(compared, 0);
    }
}

// One epoch from the starting weights lowers the loss, with one step over all
// the data and with mini-batches.
TEST(Tuner, OnePassLowersTheLoss) {
    for (const TuneModel& model : models()) {
        const TuneData& d = sample(model);
        for (size_t batch : {size_t{0}, size_t{128}}) {
            TuneWeights w = tune_weights_from(model.start, model.weight_count);
            TuneOptions options;
            options.epochs = 0;
            options.progress = false;
            const double k = tune_run(d, w, options);
            const double before = tune_loss(d, w, k, 1.0, 1);
            options.epochs = 1;
            options.batch = batch;
            options.k = k;
            options.learning_rate = 0.5;
            tune_run(d, w, options);
            EXPECT_LT(tune_loss(d, w, k, 1.0, 1), before) << "batch " << batch;
        }
    }
}

// Synthetic scores whose targets follow the curve of a known K exactly: the
// fit finds that K, and the error is smallest there.
TEST(Tuner, FitFindsAKnownK) {
    for (double known : {0.6, 1.3, 2.5}) {
        std::vector<double> evals, targets;
        for (int e = -900; e <= 900; e += 7) {
            evals.push_back(e);
            targets.push_back(tune_sigmoid(known, e));
        }
        const double k = tune_fit_k(evals, targets, 3);
        EXPECT_NEAR(k, known, 1e-3);
        EXPECT_LT(tune_k_error(evals, targets, k, 1), tune_k_error(evals, targets, k * 1.05, 1));
        EXPECT_LT(tune_k_error(evals, targets, k, 1), tune_k_error(evals, targets, k * 0.95, 1));
    }
}

// The gradient is summed in chunks of a fixed size in a fixed order: the same
// seed gives the same weights, bit for bit, on one thread or three.
TEST(Tuner, SameWeightsForAnyThreadCount) {
    for (const TuneModel& model : models()) {
        const TuneData& d = sample(model);
        std::vector<TuneWeights> results;
        for (int threads : {1, 3, 3}) {
            TuneWeights w = tune_weights_from(model.start, model.weight_count);
            TuneOptions options;
            options.threads = threads;
            options.epochs = 2;
            options.batch = 64;
            options.seed = 5;
            options.progress = false;
            tune_run(d, w, options);
            results.push_back(w);
        }
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(results[1], results[2]);
        EXPECT_NE(results[0], tune_weights_from(model.start, model.weight_count));
    }
}

// The tuner's score of a traced position, with the built-in weights, is the
// modern evaluation's own (which truncates where the tuner does not).
TEST(Tuner, TracedScoreIsTheModernEvaluation) {
    const TuneModel model = modern_tune_model();
    const TuneData& d = sample(model);
    const TuneWeights w = tune_weights_from(modern_weights_default, MODERN_WEIGHT_COUNT);
    std::ifstream in(CORVANE_TEST_DATA "/tune_sample.txt");
    std::string line;
    for (size_t i = 0; i < d.entries.size() && std::getline(in, line); ++i) {
        Position p;
        double result = 0, score = 0;
        ASSERT_TRUE(tune_parse_line(line, p, result, score));
        const int32_t own = modern_evaluate_with(p, modern_weights_default);
        const double white = p.side_to_move == WHITE ? own : -own;
        EXPECT_NEAR(tune_eval(d, d.entries[i], w), white, 1.0) << line;
    }
}

TEST(Tuner, LinesAreParsedOrRefused) {
    struct Case {
        const char* line;
        bool ok;
        double result, score;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 | 1 | 35", true, 1.0, 35},
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1 | 0.5 | -12", true, 0.5, -12},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 | 0", true, 0.0, 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 | 2 | 35", false, 0, 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 | win | 35", false, 0, 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 | 1 | 3x", false, 0, 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false, 0, 0},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1 | 1 | 0", false, 0, 0},
    };
    for (const Case& c : cases) {
        Position p;
        double result = -1, score = -1;
        EXPECT_EQ(tune_parse_line(c.line, p, result, score), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(result, c.result) << c.line;
        EXPECT_EQ(score, c.score) << c.line;
    }
    ScratchDir dir("corvane-tune");
    write_file(dir.file("data.txt"), std::string(cases[0].line) + "\n\n" + cases[3].line + "\n");
    TuneData d;
    std::string error;
    EXPECT_FALSE(tune_load(dir.file("data.txt"), material_model(), d, error));
    EXPECT_NE(error.find("data.txt:3"), std::string::npos) << error;
}

// A position's sparse trace keeps exactly the nonzero coefficients.
TEST(Tuner, TraceKeepsTheNonzeroCoefficients) {
    Position p;
    ASSERT_NE(settspos(p, "4k3/pp6/8/8/8/8/PPP5/2BRK3 w - - 0 1"), nullptr);
    TuneData d;
    tune_add_position(d, material_model(), p, 1.0, 40);
    ASSERT_EQ(d.entries.size(), 1u);
    const TuneEntry& e = d.entries[0];
    EXPECT_EQ(e.phase, 3);
    EXPECT_EQ(e.scale, 96);
    ASSERT_EQ(e.count, 3);
    EXPECT_EQ(d.terms[0].index, 0);
    EXPECT_EQ(d.terms[0].coeff, 1);
    EXPECT_EQ(d.terms[1].index, 1);
    EXPECT_EQ(d.terms[2].index, 3);
    // White is a pawn, a bishop and a rook up: (mg share 3/24, eg share 21/24 * 96/128).
    const TuneWeights w = tune_weights_from(material_start, 5);
    EXPECT_NEAR(tune_eval(d, e, w), (900.0 * 3 + 940.0 * 21 * 96 / 128) / 24, 1e-9);
}

// The header the tuner writes reads back as the weights it was given, rounded,
// with the command that made it.
TEST(Tuner, WrittenHeaderReadsBack) {
    ScratchDir dir("corvane-tune");
    const TuneModel model = material_model();
    TuneWeights w = {101.4, -3.6, 299.5, 310, 0, 0.49, -512.5, 7, 1e4, -1e4};
    std::string error;
    ASSERT_TRUE(tune_write_header(dir.file("w.h"), w, model, "corvane-tune --data a.txt\n--epochs 3", error)) << error;
    std::vector<EvalPair> pairs;
    std::string made_by;
    ASSERT_TRUE(tune_read_header(dir.file("w.h"), pairs, made_by, error)) << error;
    EXPECT_EQ(made_by, "corvane-tune --data a.txt --epochs 3");
    ASSERT_EQ(pairs.size(), 5u);
    const EvalPair expected[5] = {{101, -4}, {300, 310}, {0, 0}, {-513, 7}, {10000, -10000}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pairs[i].mg, expected[i].mg) << i;
        EXPECT_EQ(pairs[i].eg, expected[i].eg) << i;
    }
    const std::string text = read_file(dir.file("w.h"));
    EXPECT_NE(text.find("// 3 rook\n"), std::string::npos) << text;
    EXPECT_FALSE(file_exists(dir.file("w.h.new")));
    EXPECT_FALSE(tune_read_header(dir.file("missing.h"), pairs, made_by, error));
}

// The committed weights header is in the form the tuner reads and writes: read
// back, it holds the table the engine is built with.
TEST(Tuner, CommittedWeightsReadBackAsBuilt) {
    std::vector<EvalPair> pairs;
    std::string made_by, error;
    ASSERT_TRUE(tune_read_header(CORVANE_TEST_DATA "/../../src/eval/modern/modern_weights.h", pairs, made_by, error))
        << error;
    EXPECT_FALSE(made_by.empty());
    ASSERT_EQ(pairs.size(), static_cast<size_t>(MODERN_WEIGHT_COUNT));
    for (int i = 0; i < MODERN_WEIGHT_COUNT; ++i) {
        EXPECT_EQ(pairs[i].mg, modern_weights_default[i].mg) << modern_weight_name(i);
        EXPECT_EQ(pairs[i].eg, modern_weights_default[i].eg) << modern_weight_name(i);
    }
    // Written again from those values, it reads back the same.
    ScratchDir dir("corvane-tune");
    const TuneWeights w = tune_weights_from(pairs.data(), MODERN_WEIGHT_COUNT);
    ASSERT_TRUE(tune_write_header(dir.file("again.h"), w, modern_tune_model(), "again", error)) << error;
    std::vector<EvalPair> again;
    ASSERT_TRUE(tune_read_header(dir.file("again.h"), again, made_by, error)) << error;
    ASSERT_EQ(again.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) EXPECT_TRUE(again[i].mg == pairs[i].mg && again[i].eg == pairs[i].eg) << i;
}

}  // namespace
