// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-tune: fits the modern evaluation's weights to the positions of
// corvane-datagen files and writes them as src/eval/modern/modern_weights.h
// (tune/tuner.h; `corvane-tune --help`).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "tune/tuner.h"

namespace {

// Printed to stdout for --help and after the message of every flag error on stderr.
const char* const usage =
    "usage: corvane-tune --data FILE [--data FILE ...] [flags]\n"
    "Fits the modern evaluation's weights to game results and writes them as a C++ header.\n"
    "  --data FILE          positions, \"FEN | result | score\" lines (corvane-datagen)\n"
    "  --output FILE        the header to write (default src/eval/modern/modern_weights.h)\n"
    "  --start FILE         start from the weights of such a header (default: the built-in ones)\n"
    "  --epochs N           passes over the data (default 20)\n"
    "  --batch N            positions per step, 0 all (default 16384)\n"
    "  --rate X             Adam's learning rate in centipawns (default 1)\n"
    "  --lambda X           weight of the game result in the target, the rest the score (default 1)\n"
    "  --k X                the scaling constant K (default: fitted)\n"
    "  --threads N          (default: all cores; the result does not depend on it)\n"
    "  --seed N             the order of the positions (default 1)\n"
    "  --limit N            at most N positions of the data\n"
    "  --quiet              no progress lines\n";

// Accepts only text that strtod consumes whole and that lies in [low, high], both ends included; a
// null text (a flag with no value after it) fails. For example, "3x" fails because end stops at
// the x, and "1e3" passes as 1000.
bool number(const char* text, double low, double high, double& value) {
    if (text == nullptr) return false;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
    TuneOptions options;
    // hardware_concurrency may return 0, so the max keeps at least one thread.
    options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> data_files;
    std::string output = "src/eval/modern/modern_weights.h", start_file;
    size_t limit = 0;
    std::string command = "corvane-tune";
    // All arguments joined by single spaces, later handed to tune_write_header as the command that
    // made the weights.
    for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // The next argument, or null after the last one; a flag that takes it skips it with the
        // ++i at the end of the loop.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        double x = 0;
        auto bad = [&] {
            std::fprintf(stderr, "corvane-tune: bad value for %s\n%s", flag.c_str(), usage);
            return 2;
        };
        if (flag == "--help" || flag == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (flag == "--quiet") {
            options.progress = false;
            continue;
        } else if (value == nullptr) {
            return bad();
        } else if (flag == "--data") {
            // --data may be given many times; the files are loaded in the order given.
            data_files.push_back(value);
        } else if (flag == "--output") {
            output = value;
        } else if (flag == "--start") {
            start_file = value;
        } else if (flag == "--epochs") {
            if (!number(value, 0, 1e6, x)) return bad();
            // The cast truncates, so "2.7" gives 2 epochs.
            options.epochs = static_cast<int>(x);
        } else if (flag == "--batch") {
            if (!number(value, 0, 1e9, x)) return bad();
            options.batch = static_cast<size_t>(x);
        } else if (flag == "--rate") {
            if (!number(value, 1e-9, 1e6, x)) return bad();
            options.learning_rate = x;
        } else if (flag == "--lambda") {
            if (!number(value, 0, 1, x)) return bad();
            options.lambda = x;
        } else if (flag == "--k") {
            if (!number(value, 1e-6, 100, x)) return bad();
            options.k = x;
        } else if (flag == "--threads") {
            if (!number(value, 1, 256, x)) return bad();
            options.threads = static_cast<int>(x);
        } else if (flag == "--seed") {
            if (!number(value, 0, 1.8e19, x)) return bad();
            // The range check goes through the double, while the seed itself is read again with
            // strtoull as an integer.
            options.seed = std::strtoull(value, nullptr, 10);
        } else if (flag == "--limit") {
            if (!number(value, 1, 1e12, x)) return bad();
            limit = static_cast<size_t>(x);
        } else {
            std::fprintf(stderr, "corvane-tune: unknown flag %s\n%s", flag.c_str(), usage);
            return 2;
        }
        // Steps past the value this flag used.
        ++i;
    }
    // Parsing errors exit with 2, and load or write failures below exit with 1.
    if (data_files.empty()) {
        std::fprintf(stderr, "corvane-tune: give --data\n%s", usage);
        return 2;
    }
    init_engine_tables();
    const TuneModel model = modern_tune_model();
    TuneWeights weights = tune_weights_from(model.start, model.weight_count);
    std::string error;
    if (!start_file.empty()) {
        std::vector<EvalPair> pairs;
        std::string made_by;
        // A header that reads but holds the wrong count of pairs is refused as well; the fallback
        // message covers that case when error is empty.
        if (!tune_read_header(start_file, pairs, made_by, error) ||
            static_cast<int>(pairs.size()) != model.weight_count) {
            std::fprintf(stderr, "corvane-tune: %s\n", error.empty() ? "wrong number of weights" : error.c_str());
            return 1;
        }
        weights = tune_weights_from(pairs.data(), model.weight_count);
    }
    TuneData data;
    const auto load_start = std::chrono::steady_clock::now();
    for (const std::string& file : data_files) {
        // The first file that fails stops the run; entries of earlier files are simply added to
        // the same data.
        if (!tune_load(file, model, data, error, limit)) {
            std::fprintf(stderr, "corvane-tune: %s\n", error.c_str());
            return 1;
        }
    }
    // Loading is timed on the steady clock and reported only when progress lines are on.
    if (options.progress)
        std::fprintf(stderr, "loaded %zu positions, %zu terms, %.2f s\n", data.entries.size(), data.terms.size(),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - load_start).count());
    // tune_run fits the weights in place and returns the K it used, which is printed at the end.
    const double k = tune_run(data, weights, options);
    // The header is written only after the run completes.
    if (!tune_write_header(output, weights, model, command, error)) {
        std::fprintf(stderr, "corvane-tune: %s\n", error.c_str());
        return 1;
    }
    if (options.progress) std::fprintf(stderr, "K %.6f; weights written to %s\n", k, output.c_str());
    return 0;
}
