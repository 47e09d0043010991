/*
 * Expands the function list into rows whose feature text is parsed at compile time, so the build
 * fails when any row parses invalid.
 */
#include "sdk/core/FeatureTable.h"

#include <algorithm>

namespace vornAPI {

namespace {

constexpr FunctionFeatures kFunctionFeatures[] = {
#define VORN_FEATURE_ROW(code, name, shape, features) {code, ParseFeatures(features)},
    VORN_API_FUNCTIONS(VORN_FEATURE_ROW)
#undef VORN_FEATURE_ROW
};

constexpr bool EveryRowValid() {
    return std::all_of(std::begin(kFunctionFeatures), std::end(kFunctionFeatures),
                       [](const FunctionFeatures& row) { return row.features.valid; });
}
static_assert(EveryRowValid(), "a feature column of the function table is malformed");

}  // namespace

// The span views a static array, so it stays valid for the life of the program.
std::span<const FunctionFeatures> FunctionFeatureTable() {
    return kFunctionFeatures;
}

}  // namespace vornAPI
