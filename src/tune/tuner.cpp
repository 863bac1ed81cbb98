// SPDX-License-Identifier: GPL-3.0-or-later
#include "tune/tuner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tune/random.h"

namespace {

// Positions per unit of work. Fixed, so that the sums are made of the same
// parts in the same order whatever the thread count.
constexpr size_t CHUNK = 1024;

// Natural log of 10, needed because the sigmoid is in base 10: the derivative of 10^x is ln 10
// times 10^x.
constexpr double LN10 = 2.302585092994046;

// Runs fn(chunk) for every chunk in [0, chunks) on up to `threads` threads.
template <class Fn>
void for_each_chunk(size_t chunks, int threads, Fn fn) {
    // Threads share one atomic counter and each takes the next unclaimed chunk. Which thread runs
    // a chunk varies, but each chunk writes only its own slot.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t c = next.fetch_add(1); c < chunks; c = next.fetch_add(1)) fn(c);
    };
    // The calling thread also works, so it starts one helper fewer than the worker count. Example:
    // 5 chunks and 4 threads give 3 helpers plus the caller; 2 chunks and 8 threads give 1 helper;
    // 0 chunks give none.
    const size_t helpers = std::min(chunks, static_cast<size_t>(std::max(threads, 1))) - (chunks > 0 ? 1 : 0);
    std::vector<std::thread> pool;
    for (size_t i = 0; i < helpers; ++i) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

// Ceiling division: 2500 positions make 3 chunks, and 0 positions make 0.
size_t chunk_count(size_t n) { return (n + CHUNK - 1) / CHUNK; }

// A lambda of 1 or more uses the game result alone. Otherwise the result is blended with the
// sigmoid of the stored search score under the same K. Example: lambda 0.5, result 1, score 0
// gives 0.5 + 0.5 × 0.5 = 0.75.
double target(const TuneEntry& e, double k, double lambda) {
    return lambda >= 1.0 ? e.result : lambda * e.result + (1.0 - lambda) * tune_sigmoid(k, e.score);
}

// The loss and the gradient of the positions order[begin .. end) (of all
// entries in order when `order` is null), summed, not averaged. The gradient
// is left out when `gradient` is null.
double sum_range(const TuneData& d, const std::vector<uint32_t>* order, size_t begin, size_t end,
                 const TuneWeights& w, double k, double lambda, int threads, TuneWeights* gradient) {
    const size_t n = end - begin;
    const size_t chunks = chunk_count(n);
    const size_t width = w.size();
    // Each chunk keeps its own loss and its own full-width gradient row, so no locking is needed.
    // The cost is chunks × width doubles when a gradient is asked for.
    std::vector<double> losses(chunks, 0.0);
    std::vector<double> parts(gradient ? chunks * width : 0, 0.0);
    for_each_chunk(chunks, threads, [&](size_t c) {
        double* part = gradient ? &parts[c * width] : nullptr;
        double loss = 0;
        const size_t last = std::min(begin + (c + 1) * CHUNK, end);
        for (size_t i = begin + c * CHUNK; i < last; ++i) {
            const TuneEntry& e = d.entries[order ? (*order)[i] : i];
            const double p = tune_sigmoid(k, tune_eval(d, e, w));
            const double diff = p - target(e, k, lambda);
            loss += diff * diff;
            if (part == nullptr) continue;
            // d(diff^2)/d(eval), then d(eval)/d(weight) = coeff times the phase share.
            const double g = 2.0 * diff * p * (1.0 - p) * k * LN10 / 400.0;
            // The shares mirror tune_eval's blend: the midgame weight counts phase/PHASE_MAX, and
            // the endgame weight counts (PHASE_MAX − phase)/PHASE_MAX scaled by scale/128.
            const double mg_share = g * e.phase / PHASE_MAX;
            const double eg_share = g * (PHASE_MAX - e.phase) * e.scale / (PHASE_MAX * 128.0);
            for (uint32_t t = e.first; t < e.first + e.count; ++t) {
                const TuneTerm term = d.terms[t];
                // Weights are interleaved, with the midgame value at 2·index and the endgame value
                // at 2·index + 1, as tune_weights_from lays them out.
                part[2 * term.index] += mg_share * term.coeff;
                part[2 * term.index + 1] += eg_share * term.coeff;
            }
        }
        losses[c] = loss;
    });
    // Chunk results are added in chunk order, not in the order threads finish. This gives the same
    // floating-point sum for any thread count.
    double total = 0;
    for (double loss : losses) total += loss;
    if (gradient) {
        // The gradient is reset to zeros of the full width, so an empty range yields a zero
        // gradient.
        gradient->assign(width, 0.0);
        for (size_t c = 0; c < chunks; ++c)
            for (size_t j = 0; j < width; ++j) (*gradient)[j] += parts[c * width + j];
    }
    return total;
}

template <class T>
void shuffle(std::vector<T>& items, TuneRandom& random) {
    // A backward Fisher–Yates walk swaps each slot with a drawn slot at or before it. The same
    // generator state therefore gives the same order.
    for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random.next() % i]);
}

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    // Strips spaces, tabs and carriage returns from both ends; text that is all blank gives "".
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool read_double(const std::string& text, double& value) {
    const std::string t = trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    // The whole trimmed text must be consumed, and infinities and NaN are refused. So "0.5x" and
    // "inf" both fail.
    return *end == '\0' && std::isfinite(value);
}

}  // namespace

double tune_sigmoid(double k, double eval) { return 1.0 / (1.0 + std::pow(10.0, -k * eval / 400.0)); }

double tune_eval(const TuneData& d, const TuneEntry& e, const TuneWeights& w) {
    double mg = 0, eg = 0;
    for (uint32_t t = e.first; t < e.first + e.count; ++t) {
        const TuneTerm term = d.terms[t];
        mg += term.coeff * w[2 * term.index];
        eg += term.coeff * w[2 * term.index + 1];
    }
    // At phase = PHASE_MAX this is the midgame sum. At phase 0 it is the endgame sum times
    // scale/128, so a scale of 64 halves it.
    return (mg * e.phase * 128.0 + eg * (PHASE_MAX - e.phase) * e.scale) / (PHASE_MAX * 128.0);
}

TuneWeights tune_weights_from(const EvalPair* pairs, int count) {
    TuneWeights w(2 * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        w[2 * i] = pairs[i].mg;
        w[2 * i + 1] = pairs[i].eg;
    }
    return w;
}

bool tune_parse_line(const std::string& line, Position& position, double& result, double& score) {
    const size_t bar = line.find('|');
    if (bar == std::string::npos) return false;
    const size_t second = line.find('|', bar + 1);
    const std::string fen = trim(line.substr(0, bar));
    // The result lies between the two bars. Without a second bar it runs to the end of the line
    // and the score stays 0, so "fen | 0.5" is accepted.
    const std::string result_text = line.substr(bar + 1, second == std::string::npos ? std::string::npos : second - bar - 1);
    if (!read_double(result_text, result) || result < 0.0 || result > 1.0) return false;
    score = 0;
    if (second != std::string::npos && !read_double(line.substr(second + 1), score)) return false;
    // The FEN is checked last, so a bad result or score is refused before any board setup.
    return settspos(position, fen.c_str()) != nullptr;
}

void tune_add_position(TuneData& d, const TuneModel& model, const Position& position, double result, double score) {
    d.weight_count = model.weight_count;
    // The trace fills a dense array of coefficients. Only the nonzero ones are stored as sparse
    // terms, and the entry records where its run starts in d.terms and how long it is.
    std::vector<int16_t> coeff(static_cast<size_t>(model.weight_count), 0);
    int phase = 0, scale = 0;
    model.trace(position, coeff.data(), phase, scale);
    // Phase and scale are narrowed to 8 bits and result and score to float; the model's values are
    // assumed to fit.
    TuneEntry e{static_cast<uint32_t>(d.terms.size()), 0, static_cast<uint8_t>(phase), static_cast<uint8_t>(scale),
                static_cast<float>(result), static_cast<float>(score)};
    for (int i = 0; i < model.weight_count; ++i) {
        if (coeff[static_cast<size_t>(i)] == 0) continue;
        d.terms.push_back({static_cast<uint16_t>(i), coeff[static_cast<size_t>(i)]});
        ++e.count;
    }
    d.entries.push_back(e);
}

bool tune_load(const std::string& path, const TuneModel& model, TuneData& d, std::string& error, size_t limit) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    d.weight_count = model.weight_count;
    std::string line;
    // A limit of 0 means no limit. Blank lines are skipped but still counted, so error messages
    // name the real line of the file.
    for (size_t number = 1; std::getline(in, line) && (limit == 0 || d.entries.size() < limit); ++number) {
        if (trim(line).empty()) continue;
        Position position;
        double result = 0, score = 0;
        if (!tune_parse_line(line, position, result, score)) {
            error = path + ":" + std::to_string(number) + ": not a \"FEN | result | score\" line";
            return false;
        }
        tune_add_position(d, model, position, result, score);
    }
    return true;
}

double tune_k_error(const std::vector<double>& evals, const std::vector<double>& targets, double k, int threads) {
    const size_t n = evals.size();
    std::vector<double> sums(chunk_count(n), 0.0);
    for_each_chunk(sums.size(), threads, [&](size_t c) {
        double sum = 0;
        for (size_t i = c * CHUNK; i < std::min(n, (c + 1) * CHUNK); ++i) {
            const double diff = tune_sigmoid(k, evals[i]) - targets[i];
            sum += diff * diff;
        }
        sums[c] = sum;
    });
    double total = 0;
    for (double s : sums) total += s;
    // Mean squared error over all positions; no positions give 0.
    return n == 0 ? 0.0 : total / static_cast<double>(n);
}

double tune_fit_k(const std::vector<double>& evals, const std::vector<double>& targets, int threads) {
    // Golden-section search for K in [0.05, 10]. Each step keeps one inner point, computes one new
    // error, and shrinks the interval by about 0.618. After 60 steps the width is about 10⁻¹² of
    // the start, which is accurate when the error has a single minimum in the range.
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double low = 0.05, high = 10.0;
    double a = high - ratio * (high - low), b = low + ratio * (high - low);
    double fa = tune_k_error(evals, targets, a, threads), fb = tune_k_error(evals, targets, b, threads);
    for (int step = 0; step < 60; ++step) {
        if (fa <= fb) {
            high = b;
            b = a;
            fb = fa;
            a = high - ratio * (high - low);
            fa = tune_k_error(evals, targets, a, threads);
        } else {
            low = a;
            a = b;
            fa = fb;
            b = low + ratio * (high - low);
            fb = tune_k_error(evals, targets, b, threads);
        }
    }
    return (low + high) / 2.0;
}

double tune_loss(const TuneData& d, const TuneWeights& w, double k, double lambda, int threads) {
    const size_t n = d.entries.size();
    return n == 0 ? 0.0 : sum_range(d, nullptr, 0, n, w, k, lambda, threads, nullptr) / static_cast<double>(n);
}

double tune_gradient(const TuneData& d, const TuneWeights& w, double k, double lambda, int threads,
                     TuneWeights& gradient) {
    const size_t n = d.entries.size();
    const double loss = sum_range(d, nullptr, 0, n, w, k, lambda, threads, &gradient);
    // Dividing by max(n, 1) avoids dividing by zero; with no positions the gradient is already all
    // zeros.
    for (double& g : gradient) g /= static_cast<double>(std::max<size_t>(n, 1));
    return n == 0 ? 0.0 : loss / static_cast<double>(n);
}

double tune_run(const TuneData& d, TuneWeights& w, const TuneOptions& o) {
    const size_t n = d.entries.size();
    // 1. K, with the starting weights and the game results.
    double k = o.k;
    // A K of zero or less asks for fitting. The fit uses the starting weights against pure game
    // results, whatever lambda is.
    if (k <= 0) {
        std::vector<double> evals(n), results(n);
        for (size_t i = 0; i < n; ++i) {
            evals[i] = tune_eval(d, d.entries[i], w);
            results[i] = d.entries[i].result;
        }
        k = tune_fit_k(evals, results, o.threads);
    }
    if (o.progress)
        std::fprintf(stderr, "positions %zu, K %.6f, loss %.8f\n", n, k, tune_loss(d, w, k, o.lambda, o.threads));
    if (n == 0) return k;

    // 2. Adam over mini-batches: the positions in an order drawn once, the
    //    batches in an order drawn for every epoch.
    TuneRandom random{o.seed};
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    shuffle(order, random);
    // A batch of 0 means the whole set, and larger batches are clipped to n. Example: 2500
    // positions with batch 1000 make 3 batches, the last holding 500.
    const size_t batch = o.batch == 0 ? n : std::min(o.batch, n);
    std::vector<size_t> batches((n + batch - 1) / batch);
    for (size_t b = 0; b < batches.size(); ++b) batches[b] = b;
    constexpr double BETA1 = 0.9, BETA2 = 0.999, EPSILON = 1e-8;
    TuneWeights m(w.size(), 0.0), v(w.size(), 0.0), gradient;
    int64_t step = 0;
    for (int epoch = 1; epoch <= o.epochs; ++epoch) {
        const auto start = std::chrono::steady_clock::now();
        // Each batch's members are fixed by the single shuffle of `order`; only the order of the
        // batches changes between epochs.
        shuffle(batches, random);
        for (size_t b : batches) {
            const size_t begin = b * batch, end = std::min(n, begin + batch);
            sum_range(d, &order, begin, end, w, k, o.lambda, o.threads, &gradient);
            ++step;
            // Adam's bias corrections keep early steps from being shrunk toward zero by the
            // zero-initialised moments. `step` counts batches across all epochs.
            const double correction1 = 1.0 - std::pow(BETA1, static_cast<double>(step));
            const double correction2 = 1.0 - std::pow(BETA2, static_cast<double>(step));
            for (size_t j = 0; j < w.size(); ++j) {
                // Dividing by this batch's own size averages the gradient, so a short last batch
                // gets a step of the same scale.
                const double g = gradient[j] / static_cast<double>(end - begin);
                m[j] = BETA1 * m[j] + (1.0 - BETA1) * g;
                v[j] = BETA2 * v[j] + (1.0 - BETA2) * g * g;
                w[j] -= o.learning_rate * (m[j] / correction1) / (std::sqrt(v[j] / correction2) + EPSILON);
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (o.progress)
            std::fprintf(stderr, "epoch %d, loss %.8f, %.2f s\n", epoch, tune_loss(d, w, k, o.lambda, o.threads),
                         seconds);
    }
    return k;
}

bool tune_write_header(const std::string& path, const TuneWeights& w, const TuneModel& model,
                       const std::string& command, std::string& error) {
    std::string made_by = command;
    // Line breaks in the command would end the "Made by" comment early, so they become spaces.
    std::replace(made_by.begin(), made_by.end(), '\n', ' ');
    std::replace(made_by.begin(), made_by.end(), '\r', ' ');
    // Writing goes to "<path>.new" and is renamed over the path only after a clean write and
    // close. On failure the old header stays.
    const std::string temporary = path + ".new";
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr) {
        error = "cannot write " + temporary;
        return false;
    }
    std::fprintf(out, "// SPDX-License-Identifier: GPL-3.0-or-later\n// Made by: %s\n#pragma once\n\n", made_by.c_str());
    std::fprintf(out, "#include \"eval/modern/modern_terms.h\"\n\n");
    std::fprintf(out, "inline constexpr EvalPair modern_weights_default[MODERN_WEIGHT_COUNT] = {\n");
    for (int i = 0; i < model.weight_count; ++i)
        std::fprintf(out, "    {%ld, %ld},  // %d %s\n", std::lround(w[2 * static_cast<size_t>(i)]),
                     std::lround(w[2 * static_cast<size_t>(i) + 1]), i, model.weight_name(i));
    std::fprintf(out, "};\n");
    const bool ok = std::ferror(out) == 0;
    // The file is closed before the result is judged. On any failure the temporary file is
    // removed.
    if (std::fclose(out) != 0 || !ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool tune_read_header(const std::string& path, std::vector<EvalPair>& pairs, std::string& made_by,
                      std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    pairs.clear();
    made_by.clear();
    bool in_table = false, closed = false;
    std::string line;
    while (std::getline(in, line) && !closed) {
        const std::string t = trim(line);
        // The "Made by" text may appear anywhere before the table closes; 12 is the length of the
        // "// Made by: " prefix.
        if (t.rfind("// Made by: ", 0) == 0) made_by = t.substr(12);
        if (!in_table) {
            // The table starts at the first trimmed line that mentions EvalPair and ends in "{";
            // lines before it are passed over.
            in_table = t.find("EvalPair") != std::string::npos && t.back() == '{';
            continue;
        }
        if (t.rfind("};", 0) == 0) {
            closed = true;
            continue;
        }
        long mg = 0, eg = 0;
        // A space in the format matches any amount of whitespace, and text after the closing brace
        // is not examined. A blank or comment-only line inside the table fails.
        if (std::sscanf(t.c_str(), "{%ld , %ld}", &mg, &eg) != 2) {
            error = path + ": not a weight pair: " + t;
            return false;
        }
        pairs.push_back({static_cast<int32_t>(mg), static_cast<int32_t>(eg)});
    }
    // A file that ends before "};" is refused, even if some pairs were read.
    if (!closed) {
        error = path + ": no complete weight table";
        return false;
    }
    return true;
}
