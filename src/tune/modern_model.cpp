// SPDX-License-Identifier: GPL-3.0-or-later
// The modern evaluation as the tuner sees it. In a file of its own, so that
// code using the tuner on another evaluation does not pull it in.
#include <algorithm>

#include "eval/modern/modern_eval.h"
#include "tune/tuner.h"

namespace {

void trace_modern(const Position& position, int16_t* coeff, int& phase, int& scale) {
    ModernTrace trace;
    modern_trace(position, trace);
    std::copy(trace.coeff, trace.coeff + MODERN_WEIGHT_COUNT, coeff);
    phase = trace.phase;
    scale = trace.scale;
}

}  // namespace

TuneModel modern_tune_model() {
    return {MODERN_WEIGHT_COUNT, trace_modern, modern_weight_name, modern_weights_default};
}
