#pragma once
// The feature column of the function table, read into (operation kind,
// platform) pairs. Parsed at compile time, so a malformed row does not build.

#include <array>
#include <cstdint>
#include <span>

#include "sdk/core/APIFunctionTable.h"

namespace vornAPI {

struct FeatureEntry {
    std::uint32_t op = 0;
    std::uint32_t plat = 0;
};

struct FeatureList {
    static constexpr int kMax = 24;
    std::array<FeatureEntry, kMax> entries{};
    int count = 0;
    bool valid = false;
};

// Reads "op: platforms; op: platforms" where platforms are comma-separated
// values and inclusive ranges "a-b". Invalid on any malformed text, a
// platform outside 10..27, or a platform listed twice.
constexpr FeatureList ParseFeatures(const char* text) {
    FeatureList list;
    const char* p = text;
    auto skipBlanks = [&] { while (*p == ' ') ++p; };
    auto number = [&](std::uint32_t& out) {
        skipBlanks();
        if (*p < '0' || *p > '9') return false;
        out = 0;
        while (*p >= '0' && *p <= '9') out = out * 10 + static_cast<std::uint32_t>(*p++ - '0');
        skipBlanks();
        return true;
    };
    auto add = [&](std::uint32_t op, std::uint32_t plat) {
        if (plat < 10 || plat > 27 || list.count == FeatureList::kMax) return false;
        for (int i = 0; i < list.count; ++i) {
            if (list.entries[i].plat == plat) return false;
        }
        list.entries[list.count++] = FeatureEntry{op, plat};
        return true;
    };
    while (true) {
        std::uint32_t op = 0;
        if (!number(op) || *p != ':') return list;
        ++p;
        while (true) {
            std::uint32_t first = 0;
            std::uint32_t last = 0;
            if (!number(first)) return list;
            last = first;
            if (*p == '-') {
                ++p;
                if (!number(last) || last < first) return list;
            }
            for (std::uint32_t plat = first; plat <= last; ++plat) {
                if (!add(op, plat)) return list;
            }
            if (*p != ',') break;
            ++p;
        }
        if (*p == '\0') break;
        if (*p != ';') return list;
        ++p;
    }
    list.valid = true;
    return list;
}

struct FunctionFeatures {
    std::uint32_t func;
    FeatureList features;
};

// Every function of the table with its parsed features.
std::span<const FunctionFeatures> FunctionFeatureTable();

}  // namespace vornAPI
