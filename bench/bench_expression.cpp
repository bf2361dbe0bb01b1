// Filter and callback texts are cut and parsed once per row or trigger:
// tokenizing and parsing must stay linear in the text.
#include <benchmark/benchmark.h>

#include <string>

#include "config/VnExpression.h"
#include "core/VnScalar.h"
#include "core/VnStringList.h"

namespace {

// Joins the numbers from 1 to terms - 1 to a leading 1, the operator chosen by i % 3. For terms =
// 4 the text is "1 + 1 and 2 * 3"; for 1 or less it is just "1".
VnString longExpression(int terms) {
    std::string s = "1";
    for (int i = 1; i < terms; ++i) {
        s += (i % 3 == 0) ? " * " : (i % 3 == 1) ? " + " : " and ";
        s += std::to_string(i);
    }
    return VnString(s.c_str());
}

void BM_Tokenize(benchmark::State& state) {
    const VnString text = longExpression(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        VnStringList tokens;
        VnExpression::tokenize(text, tokens);
        benchmark::DoNotOptimize(tokens.length());
    }
    state.SetBytesProcessed(state.iterations() * text.length());
}
BENCHMARK(BM_Tokenize)->Arg(100)->Arg(900);

void BM_ParseAndEval(benchmark::State& state) {
    const VnString text = longExpression(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new root per pass, so each parse builds its tree from nothing.
        VnExpression root;
        root.parse(text);
        VnScalar result;
        root.eval(result);
        benchmark::DoNotOptimize(result.integervalue());
    }
    // Items are terms, not expressions: if the work is linear, the rates for 10, 100 and 900 terms
    // stay close together.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseAndEval)->Arg(10)->Arg(100)->Arg(900);

void BM_SplitFlagList(benchmark::State& state) {
    // Commas stand between the items and also inside the quotes and the braces: a plain cut at
    // each comma would give eight pieces.
    const VnString text("auto_mount, mail, 'quoted, item', {brace, group}, expand, grid");
    for (auto _ : state) {
        VnStringList items;
        VnExpression::split(text, items);
        benchmark::DoNotOptimize(items.length());
    }
}
BENCHMARK(BM_SplitFlagList);

}  // namespace
