#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vornClient {

constexpr int kDefaultTimeoutMs = 3000;

struct ClientOptions {
    std::optional<std::string> endpoint;    // -e / --endpoint
    std::optional<std::string> configPath;  // -c / --conf_file
    std::optional<std::string> events;      // -E / --events (watch)
    int timeoutMs = kDefaultTimeoutMs;      // -t / --timeout
    bool strict = false;                    // -s / --strict
    bool json = false;                      // -j / --json
    bool help = false;                      // -h / --help
    std::optional<std::string> textfileDir; // --textfile (metrics)
    std::vector<std::string> words;         // the request, "status", "metrics", or "watch" and prefixes
};

struct ParsedOptions {
    ClientOptions options;
    std::string error;  // empty when the command line was understood
};

// Known options are taken anywhere before a "--"; so that a request may carry
// an option such as "-1", an unknown single-dash argument after the first
// word is a word, before it an error. Unknown "--name" is always an error.
ParsedOptions parseClientOptions(const std::vector<std::string>& args);

// The request the words make: one word is sent as written (it may already be
// joined by "/"), several are joined by "/".
std::string joinRequest(const std::vector<std::string>& words);

}  // namespace vornClient
