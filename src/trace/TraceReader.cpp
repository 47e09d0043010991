/*
 * Parses the text of a trace file into a TraceRecord that the profile converter reads. ParseTrace
 * splits the text into lines and handles "#" header lines by their tags. It skips "io" port lines
 * and hands every other line, split into words, to DecodedTransaction, which rebuilds an
 * ECTransaction with the Number, Byte, Registers and name-lookup helpers. A line that fails to
 * decode, or a platform or dropped header that fails to parse, is counted in badLines and the
 * number of the first one is kept; parsing always goes on. The SMBIOS header goes through
 * CleanIdentity before it is stored.
 */
#include "trace/TraceReader.h"

#include <charconv>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "trace/TraceFormat.h"

namespace vornTrace {

namespace {

using Op = ECTransaction::Op;
using Status = ECTransaction::Status;
using RegisterList = std::vector<std::pair<uint8_t, uint8_t>>;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Splits on single spaces only, so runs of spaces yield no empty words: "  a  b " gives {"a",
// "b"}. Tabs stay inside words.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        const size_t end = line.find(' ', at);
        const size_t stop = end == std::string_view::npos ? line.size() : end;
        if (stop > at)
            words.push_back(line.substr(at, stop - at));
        at = stop;
    }
    return words;
}

// Decimal, or "0x" and hex digits; the whole text, nothing above `max`.
std::optional<uint64_t> Number(std::string_view text, uint64_t max) {
    int base = 10;
    // The prefix counts only when digits follow: "0x" alone is read in base 10, parses just "0"
    // and is rejected because the whole text was not consumed.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Rejects overflow, any trailing character and values above max; with max 0xFF, "0x100" (256)
    // fails. A sign is not accepted for an unsigned target.
    if (error != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

std::optional<uint8_t> Byte(std::string_view text) {
    auto value = Number(text, 0xFF);
    if (!value)
        return std::nullopt;
    return static_cast<uint8_t>(*value);
}

// "-" or "0xRR:0xVV,0xRR:0xVV".
std::optional<RegisterList> Registers(std::string_view text) {
    RegisterList list;
    // An empty text also yields an empty list, since the loop below never runs.
    if (text == "-")
        return list;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const size_t colon = item.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        auto reg = Byte(item.substr(0, colon));
        auto value = Byte(item.substr(colon + 1));
        if (!reg || !value)
            return std::nullopt;
        list.emplace_back(*reg, *value);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        // A trailing comma, as in "0x13:0x57,", leaves nothing after it and makes the whole list
        // invalid.
        if (text.empty())
            return std::nullopt;
    }
    return list;
}

std::optional<Op> OpNamed(std::string_view name) {
    for (Op op : {Op::Read, Op::Write, Op::Bus, Op::Aux, Op::Other, Op::Unstarted})
        if (name == OpName(op))
            return op;
    return std::nullopt;
}

std::optional<Status> StatusNamed(std::string_view name) {
    for (Status status : {Status::Done, Status::Fail, Status::Timeout, Status::Unfinished})
        if (name == StatusName(status))
            return status;
    return std::nullopt;
}

// "<us> ec <op> key=value ...": the transaction, or nothing when a field the
// operation needs is missing or malformed. Unknown keys are skipped.
std::optional<ECTransaction> DecodedTransaction(const std::vector<std::string_view>& words) {
    if (words.size() < 3 || words[1] != "ec")
        return std::nullopt;
    auto time = Number(words[0], UINT64_MAX);
    auto op = OpNamed(words[2]);
    if (!time || !op)
        return std::nullopt;
    std::map<std::string_view, std::string_view> fields;
    for (size_t i = 3; i < words.size(); ++i) {
        const size_t equals = words[i].find('=');
        // One word without "=", or with an empty key, rejects the whole line. For a repeated key,
        // emplace keeps the first value.
        if (equals == std::string_view::npos || equals == 0)
            return std::nullopt;
        fields.emplace(words[i].substr(0, equals), words[i].substr(equals + 1));
    }
    auto field = [&](std::string_view key) -> std::optional<std::string_view> {
        auto found = fields.find(key);
        if (found == fields.end())
            return std::nullopt;
        return found->second;
    };

    ECTransaction t;
    t.op = *op;
    t.endUs = *time;
    // "took=65us" with time 812399 gives start 812334; a duration larger than the time clamps the
    // start to 0. If "took" is missing or lacks the "us" suffix, the start equals the end. A
    // non-numeric duration such as "xus" rejects the line.
    if (auto took = field("took"); took && took->size() > 2 && took->substr(took->size() - 2) == "us") {
        auto us = Number(took->substr(0, took->size() - 2), UINT64_MAX);
        if (!us)
            return std::nullopt;
        t.startUs = *us <= *time ? *time - *us : 0;
    } else {
        t.startUs = *time;
    }
    // Aux lines need only select and value. A read value is stored as one (select, value) pair
    // with status Done; a value of "-" leaves read empty and the status as it was.
    if (t.op == Op::Aux) {
        auto select = field("select");
        auto value = field("value");
        auto selectByte = select ? Byte(*select) : std::nullopt;
        if (!selectByte || !value)
            return std::nullopt;
        t.command = *selectByte;
        if (*value != "-") {
            auto valueByte = Byte(*value);
            if (!valueByte)
                return std::nullopt;
            t.read.emplace_back(t.command, *valueByte);
            t.status = Status::Done;
        }
        return t;
    }
    auto command = field("cmd");
    auto sub = field("sub");
    auto wrote = field("wrote");
    auto read = field("read");
    auto status = field("status");
    auto polls = field("polls");
    // Every other op, including Bus, Other and Unstarted, needs all six fields.
    if (!command || !sub || !wrote || !read || !status || !polls)
        return std::nullopt;
    auto commandByte = Byte(*command);
    auto subByte = Byte(*sub);
    auto written = Registers(*wrote);
    auto readList = Registers(*read);
    auto statusValue = StatusNamed(*status);
    // The cap of 1000000 keeps the cast to int below from overflowing.
    auto pollCount = Number(*polls, 1000000);
    if (!commandByte || !subByte || !written || !readList || !statusValue || !pollCount)
        return std::nullopt;
    t.command = *commandByte;
    t.subCommand = *subByte;
    t.written = std::move(*written);
    t.read = std::move(*readList);
    t.status = *statusValue;
    t.polls = static_cast<int>(*pollCount);
    // Trigger is optional, but when it is present it must be a byte or the line is rejected.
    if (auto trigger = field("trigger")) {
        auto triggerByte = Byte(*trigger);
        if (!triggerByte)
            return std::nullopt;
        t.trigger = *triggerByte;
    }
    return t;
}

// The identity of the header reduced to what tools/smbios-table takes:
// non-empty strings without NUL in bios/system/board and the OEM list.
std::string CleanIdentity(std::string_view text) {
    using nlohmann::json;
    // With exceptions off, malformed JSON gives a discarded value, which is not an object, so the
    // result is "{}".
    const json parsed = json::parse(text.begin(), text.end(), nullptr, false);
    json clean = json::object();
    if (!parsed.is_object())
        return clean.dump();
    auto usable = [](const json& value) {
        if (!value.is_string())
            return false;
        const auto& s = value.get_ref<const std::string&>();
        return !s.empty() && s.find('\0') == std::string::npos;
    };
    for (const char* section : {"bios", "system", "board"}) {
        auto found = parsed.find(section);
        if (found == parsed.end() || !found->is_object())
            continue;
        // Only string members of each section are kept; nested objects, numbers and empty or
        // NUL-holding strings are dropped.
        for (const auto& [key, value] : found->items())
            if (usable(value))
                clean[section][key] = value;
    }
    if (auto oem = parsed.find("oem"); oem != parsed.end() && oem->is_array()) {
        json strings = json::array();
        for (const auto& value : *oem)
            if (usable(value))
                strings.push_back(value);
        // The "oem" key is written only when at least one usable string is left.
        if (!strings.empty())
            clean["oem"] = strings;
    }
    // Replacing invalid UTF-8 keeps the dump from throwing on firmware strings.
    return clean.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

TraceRecord ParseTrace(std::string_view text) {
    TraceRecord record;
    // The default keeps smbios a JSON object text when the trace has no identity header or a bad
    // one.
    record.smbios = "{}";
    size_t number = 0;
    auto bad = [&] {
        // The post-increment makes only the first bad line record its number. Numbers count every
        // line from 1, blank ones included.
        if (record.badLines++ == 0)
            record.firstBadLine = number;
    };
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Consumes the newline too; a last line without one is taken whole.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        // Strips the carriage return of CRLF files before the empty and exact-match tests.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line[0] == '#') {
            if (line == kFormatLine) {
                record.formatSeen = true;
            } else if (StartsWith(line, kPlatformTag)) {
                // A platform outside 0..255 or not a number counts as a bad line and leaves the
                // default in place.
                auto value = Number(line.substr(std::string_view(kPlatformTag).size()), 255);
                if (value)
                    record.platform = static_cast<int>(*value);
                else
                    bad();
            } else if (StartsWith(line, kProductTag)) {
                record.product = std::string(line.substr(std::string_view(kProductTag).size()));
            } else if (StartsWith(line, kSmbiosTag)) {
                record.smbios = CleanIdentity(line.substr(std::string_view(kSmbiosTag).size()));
            } else if (StartsWith(line, kDroppedTag)) {
                const auto words = Words(line.substr(std::string_view(kDroppedTag).size()));
                auto count = words.empty() ? std::nullopt : Number(words[0], UINT64_MAX);
                // Only the first word is parsed, so "# dropped 12 lines" adds 12. Several such
                // lines add up, and a sum that would overflow is refused as a bad line.
                if (count && record.dropped <= UINT64_MAX - *count)
                    record.dropped += *count;
                else
                    bad();
            } else if (line == kEndLine) {
                record.ended = true;
            }
            // Any other "#" line, such as the tracer's "# open" line, is skipped without counting
            // as bad.
            continue;
        }
        const auto words = Words(line);
        // Port lines ("<us> io ...") are skipped; only the decoded "ec" lines become transactions.
        if (words.size() >= 2 && words[1] == "io")
            continue;
        if (auto t = DecodedTransaction(words))
            record.transactions.push_back(std::move(*t));
        else
            bad();
    }
    return record;
}

}  // namespace vornTrace
