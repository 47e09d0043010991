/*
 * Turns JSON profile text into a SimProfile and checks every value on the way. LoadSimProfile
 * reads a file and hands the text to ParseSimProfile. ParseSimProfile fills a local profile from
 * the optional pages, aux, faults and bus sections through the Load helpers. Those helpers turn
 * raw nodes into bytes through Number, Byte and ByteKey, and report a bad value by throwing
 * ProfileError with a dotted path such as pages[2].registers.0x30. The exception is caught only in
 * ParseSimProfile, which returns it as one line of text.
 */
#include "sim/SimProfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "server/log/OneLine.h"

namespace vornSim {

namespace {

using nlohmann::json;

// Thrown inside the loader only; turned into the error text at its edge.
struct ProfileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every check below ends here, so loading stops at the first problem found; `where` is the dotted
// path the caller built.
[[noreturn]] void Fail(const std::string& where, const std::string& problem) {
    // Key names and string values come from the profile itself.
    throw ProfileError(vornLog::oneLine(where + ": " + problem));
}

// A number written as text: decimal digits or "0x" and hex digits.
bool ParseNumberText(const std::string& text, uint64_t& value) {
    // Base 16 is chosen only for a "0x" or "0X" prefix followed by at least one more character.
    // "0x" alone stays base 10 and fails at the 'x', and an empty text fails at the next check.
    size_t start = 0;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        start = 2;
        base = 16;
    }
    if (start >= text.size())
        return false;
    uint64_t result = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Rejects the digit before the result passes 2^64-1, because result*base+digit fits
        // exactly when result <= (max-digit)/base. Example: "0x1F" gives 1, then 1*16+15 = 31.
        if (result > (std::numeric_limits<uint64_t>::max() - digit) / base)
            return false;
        result = result * base + digit;
    }
    value = result;
    return true;
}

uint64_t Number(const json& node, const std::string& where, uint64_t max) {
    uint64_t value = 0;
    if (node.is_number_unsigned()) {
        value = node.get<uint64_t>();
    } else if (node.is_number_integer()) {
        Fail(where, "value " + node.dump() + " out of range 0.." + std::to_string(max));
    } else if (node.is_number_float()) {
        Fail(where, "expected an integer, found " + node.dump());
    } else if (node.is_string()) {
        if (!ParseNumberText(node.get<std::string>(), value))
            Fail(where, "\"" + node.get<std::string>() + "\" is not a decimal or 0x hexadecimal number");
    } else {
        Fail(where, std::string("expected a number, found ") + node.type_name());
    }
    if (value > max)
        Fail(where, "value " + std::to_string(value) + " out of range 0.." + std::to_string(max));
    return value;
}

uint8_t Byte(const json& node, const std::string& where) {
    return static_cast<uint8_t>(Number(node, where, 0xFF));
}

// Object keys are always strings, so wrapping the key in a JSON string sends it through the same
// text parsing and 0..0xFF check as a string value.
uint8_t ByteKey(const std::string& key, const std::string& where) {
    return Byte(json(key), where);
}

const json& Member(const json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end())
        Fail(where, std::string("missing \"") + key + "\"");
    return *it;
}

void Expect(const json& node, json::value_t type, const std::string& where) {
    if (node.type() != type)
        Fail(where, std::string("expected ") + json(type).type_name() + ", found " + node.type_name());
}

PageKey CommandKey(const json& entry, const std::string& where) {
    return {Byte(Member(entry, "command", where), where + ".command"),
            Byte(Member(entry, "sub", where), where + ".sub")};
}

// The page is created with operator[] before "registers" is looked up, so an entry without
// registers still leaves an empty page for its key. Two entries with the same command and sub
// merge into one page, and a later register value replaces an earlier one.
void LoadPages(const json& pages, SimProfile& profile) {
    Expect(pages, json::value_t::array, "pages");
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string where = "pages[" + std::to_string(i) + "]";
        const json& entry = pages[i];
        Expect(entry, json::value_t::object, where);
        const PageKey key = CommandKey(entry, where);
        auto& page = profile.pages[key];
        auto registers = entry.find("registers");
        if (registers == entry.end())
            continue;
        Expect(*registers, json::value_t::object, where + ".registers");
        for (const auto& [name, value] : registers->items()) {
            const std::string at = where + ".registers." + name;
            const uint8_t reg = ByteKey(name, at);
            if (reg < SimProfile::FirstPageRegister || reg > SimProfile::LastPageRegister)
                Fail(at, "register out of range 0x13..0x27");
            page[reg] = Byte(value, at);
        }
    }
}

// Keys are selection bytes and values are the byte returned for them; both go through the byte
// check.
void LoadAux(const json& aux, SimProfile& profile) {
    Expect(aux, json::value_t::object, "aux");
    for (const auto& [name, value] : aux.items()) {
        const std::string at = "aux." + name;
        profile.aux[ByteKey(name, at)] = Byte(value, at);
    }
}

// A later fault for the same command and sub replaces the earlier one. Only busy reads "reads":
// Number caps it at BusyReadsMax, and the explicit check rejects 0.
void LoadFaults(const json& faults, SimProfile& profile) {
    Expect(faults, json::value_t::array, "faults");
    for (size_t i = 0; i < faults.size(); ++i) {
        const std::string where = "faults[" + std::to_string(i) + "]";
        const json& entry = faults[i];
        Expect(entry, json::value_t::object, where);
        const PageKey key = CommandKey(entry, where);
        const json& mode = Member(entry, "mode", where);
        Expect(mode, json::value_t::string, where + ".mode");
        SimFault fault;
        const std::string name = mode.get<std::string>();
        if (name == "timeout") {
            fault.mode = FaultMode::Timeout;
        } else if (name == "fail") {
            fault.mode = FaultMode::Fail;
        } else if (name == "busy") {
            fault.mode = FaultMode::Busy;
            fault.reads = static_cast<uint32_t>(
                Number(Member(entry, "reads", where), where + ".reads", SimProfile::BusyReadsMax));
            if (fault.reads < 1)
                Fail(where + ".reads", "value 0 out of range 1.." + std::to_string(SimProfile::BusyReadsMax));
        } else {
            Fail(where + ".mode", "\"" + name + "\" is not one of timeout, fail, busy");
        }
        profile.faults[key] = fault;
    }
}

// Both "devices" and "data" are optional. Devices form a set, so repeats collapse. Data entries
// are keyed by their first and second header bytes, with a later entry replacing an earlier one.
void LoadBus(const json& bus, SimProfile& profile) {
    Expect(bus, json::value_t::object, "bus");
    if (auto devices = bus.find("devices"); devices != bus.end()) {
        Expect(*devices, json::value_t::array, "bus.devices");
        for (size_t i = 0; i < devices->size(); ++i)
            profile.busDevices.insert(Byte((*devices)[i], "bus.devices[" + std::to_string(i) + "]"));
    }
    if (auto data = bus.find("data"); data != bus.end()) {
        Expect(*data, json::value_t::array, "bus.data");
        for (size_t i = 0; i < data->size(); ++i) {
            const std::string where = "bus.data[" + std::to_string(i) + "]";
            const json& entry = (*data)[i];
            Expect(entry, json::value_t::object, where);
            const PageKey key{Byte(Member(entry, "first", where), where + ".first"),
                              Byte(Member(entry, "second", where), where + ".second")};
            const json& bytes = Member(entry, "bytes", where);
            Expect(bytes, json::value_t::array, where + ".bytes");
            if (bytes.size() > SimProfile::BusDataMax)
                Fail(where + ".bytes", "more than 16 bytes");
            std::vector<uint8_t> values;
            for (size_t b = 0; b < bytes.size(); ++b)
                values.push_back(Byte(bytes[b], where + ".bytes[" + std::to_string(b) + "]"));
            profile.busData[key] = std::move(values);
        }
    }
}

}  // namespace

// Every section is optional, and keys other than these four are ignored. Exceptions are caught in
// order: malformed JSON, then checks raised by Fail, then any other standard exception, such as a
// type error from the JSON library.
std::string ParseSimProfile(const std::string& text, SimProfile& out) {
    try {
        const json root = json::parse(text);
        if (!root.is_object())
            Fail("profile", std::string("expected an object, found ") + root.type_name());
        SimProfile profile;
        if (auto it = root.find("pages"); it != root.end())
            LoadPages(*it, profile);
        if (auto it = root.find("aux"); it != root.end())
            LoadAux(*it, profile);
        if (auto it = root.find("faults"); it != root.end())
            LoadFaults(*it, profile);
        if (auto it = root.find("bus"); it != root.end())
            LoadBus(*it, profile);
        // Reached only after every section passed, so on any failure `out` keeps its old contents.
        out = std::move(profile);
        return {};
    } catch (const json::parse_error& e) {
        return std::string("not valid JSON: ") + e.what();
    } catch (const ProfileError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("cannot be loaded: ") + e.what();
    }
}

std::string LoadSimProfile(const std::string& path, SimProfile& out) {
    // The "e" mode letter, a glibc extension, opens the file close-on-exec.
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr)
        return std::string("cannot be read: ") + std::strerror(errno);
    std::string text;
    char buffer[4096];
    size_t got;
    // fread returns 0 both at end of file and on error; ferror below tells the two apart.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    // errno is saved before fclose, which may change it, so the message reports the read error
    // itself.
    const int error = errno;
    std::fclose(file);
    if (failed)
        return std::string("cannot be read: ") + std::strerror(error);
    return ParseSimProfile(text, out);
}

}  // namespace vornSim
