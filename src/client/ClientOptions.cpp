/*
 * Turns the client's command line into ClientOptions. Each argument is a request word, the "--"
 * end marker, or an option looked up by short or long name. An option's value comes from "=value"
 * or the next argument, and apply checks and stores it. The first error stops parsing and is
 * returned with whatever was stored before it.
 */
#include "client/ClientOptions.h"

#include <charconv>

namespace vornClient {

namespace {

// 24 hours in milliseconds, 86,400,000, is the largest timeout taken.
constexpr int kLongestTimeoutMs = 24 * 60 * 60 * 1000;

enum class Takes { Nothing, Value };

struct OptionSpec {
    const char* shortName;
    const char* longName;
    Takes takes;
};

constexpr OptionSpec kOptions[] = {
    {"-h", "--help", Takes::Nothing},     {"-e", "--endpoint", Takes::Value},
    {"-c", "--conf_file", Takes::Value},  {"-t", "--timeout", Takes::Value},
    {"-s", "--strict", Takes::Nothing},   {"-j", "--json", Takes::Nothing},
    {"-E", "--events", Takes::Value},
    {"", "--textfile", Takes::Value},
};

// The whole text must be digits making 1 to 86,400,000: "0", "100ms", " 5", "+5" and a number too
// large for int are all refused.
std::optional<int> parseTimeout(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 1 || value > kLongestTimeoutMs) {
        return std::nullopt;
    }
    return value;
}

// Stores one recognised option; returns an error text or "".
std::string apply(ClientOptions& options, const OptionSpec& spec, const std::string& value) {
    // Options are told apart by long name, so a short form behaves exactly like its long one.
    const std::string name = spec.longName;
    if (name == "--help") options.help = true;
    if (name == "--strict") options.strict = true;
    if (name == "--json") options.json = true;
    if (name == "--endpoint") {
        // An empty value, as in "--endpoint=", is refused rather than stored.
        if (value.empty()) return "--endpoint needs an address such as tcp://127.0.0.1:5650";
        options.endpoint = value;
    }
    if (name == "--events") {
        if (value.empty()) return "--events needs an address such as tcp://127.0.0.1:5651";
        options.events = value;
    }
    if (name == "--conf_file") {
        if (value.empty()) return "--conf_file needs a file name";
        options.configPath = value;
    }
    if (name == "--textfile") {
        if (value.empty()) return "--textfile needs a directory";
        options.textfileDir = value;
    }
    if (name == "--timeout") {
        auto timeout = parseTimeout(value);
        if (!timeout) return "--timeout needs a number of milliseconds from 1 to " +
                             std::to_string(kLongestTimeoutMs) + ", not \"" + value + "\"";
        options.timeoutMs = *timeout;
    }
    return "";
}

}  // namespace

ParsedOptions parseClientOptions(const std::vector<std::string>& args) {
    ParsedOptions result;
    ClientOptions& options = result.options;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters and so is a word, as is every argument after
        // "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" carries its value in the same argument.
        std::string name = arg;
        std::optional<std::string> inlineValue;
        // Only "--" options split at '=': "-t=5" stays one name and matches nothing, so it is a
        // word after the first word and an error before it.
        if (auto equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& candidate : kOptions) {
            // The empty short name of --textfile is skipped so that it can never match.
            const bool isShort = *candidate.shortName != '\0' && name == candidate.shortName;
            if (isShort || name == candidate.longName) spec = &candidate;
        }
        if (spec == nullptr) {
            if (!arg.starts_with("--") && !options.words.empty()) {
                options.words.push_back(arg);
                continue;
            }
            result.error = "unknown option " + name;
            return result;
        }
        std::string value;
        if (spec->takes == Takes::Value) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // The next argument is taken as the value even when it begins with "-": "-t -5"
                // gives the timeout "-5", which is refused.
                value = args[++i];
            } else {
                result.error = std::string(spec->longName) + " needs a value";
                return result;
            }
        } else if (inlineValue) {
            result.error = std::string(spec->longName) + " takes no value";
            return result;
        }
        // A repeated option overwrites the earlier value.
        result.error = apply(options, *spec, value);
        if (!result.error.empty()) return result;
    }
    return result;
}

std::string joinRequest(const std::vector<std::string>& words) {
    std::string request;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) request += "/";
        // The words battery, query, RemainPercent and 1 give "battery/query/RemainPercent/1"; no
        // words give "".
        request += words[i];
    }
    return request;
}

}  // namespace vornClient
