/*
 * Turns a parsed trace into a simulator profile and a list of notes. ConvertTrace passes every
 * transaction to Gather, which collects into Seen what each page, bus device and second-pair
 * selection showed. ProfileJson writes that as JSON in the shape the simulator's profile parser
 * accepts and notes any conflicts. UncoveredFunctions walks the feature table for the trace's
 * platform, rebuilds the controller command of each function that reaches the controller, and
 * lists the calls whose pages or registers the trace never touched. ConvertTrace also adds notes
 * on the state of the trace itself.
 */
#include "trace/TraceProfile.h"

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "sdk/core/APIFunction.h"
#include "sdk/core/CAPIExchange.h"
#include "sdk/core/CAPIFeature.h"
#include "sdk/core/ECCommandTable.h"
#include "sdk/core/FeatureTable.h"
#include "sdk/ec/CAPIJobWinIOBattery.h"
#include "sdk/ec/CAPIJobWinIOECRead.h"
#include "sdk/ec/CAPIJobWinIOECWrite.h"
#include "sdk/ec/CECUtility.h"
#include "sim/SimProfile.h"

namespace vornTrace {

namespace {

using nlohmann::json;
using vornAPI::CECUtility;
using vornSim::PageKey;
using vornSim::SimProfile;
using Op = ECTransaction::Op;
using Status = ECTransaction::Status;

// Operation kinds of the feature table that the controller carries out.
constexpr std::uint32_t kECRead = 3;
constexpr std::uint32_t kECWrite = 4;
constexpr std::uint32_t kBattery = 5;
constexpr std::uint32_t kBatteryShip = 6;

struct FunctionName {
    std::uint32_t code;
    const char* name;
};

// Built from the VORN_API_FUNCTIONS list, so it pairs each function code with its name. NameOf
// searches it linearly and falls back to "Function" for an unknown code.
constexpr FunctionName kFunctionNames[] = {
#define VORN_FUNCTION_NAME(code, name, shape, features) {code, #name},
    VORN_API_FUNCTIONS(VORN_FUNCTION_NAME)
#undef VORN_FUNCTION_NAME
};

std::string NameOf(std::uint32_t code) {
    for (const FunctionName& item : kFunctionNames)
        if (item.code == code)
            return item.name;
    return "Function";
}

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

bool InPage(uint8_t reg) {
    return reg >= SimProfile::FirstPageRegister && reg <= SimProfile::LastPageRegister;
}

// The value of the first access to `reg` in a list, if any.
std::optional<uint8_t> FirstOf(const std::vector<std::pair<uint8_t, uint8_t>>& list, uint8_t reg) {
    for (const auto& [r, value] : list)
        if (r == reg)
            return value;
    return std::nullopt;
}

// Bus data read: the bytes of 0x18.. as long as they follow each other.
std::vector<uint8_t> BusBytes(const std::vector<std::pair<uint8_t, uint8_t>>& read) {
    // emplace keeps the first value of each register. The loop stops at the first missing register
    // or after BusDataMax bytes, so reads of RegBusData, RegBusData+1 and RegBusData+3 give two
    // bytes.
    std::map<uint8_t, uint8_t> byRegister;
    for (const auto& [reg, value] : read)
        byRegister.emplace(reg, value);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < SimProfile::BusDataMax; ++i) {
        auto found = byRegister.find(static_cast<uint8_t>(CECUtility::RegBusData + i));
        if (found == byRegister.end())
            break;
        bytes.push_back(found->second);
    }
    return bytes;
}

// What the trace showed, gathered per page, device and selection.
struct Seen {
    std::map<PageKey, std::map<uint8_t, uint8_t>> pages;
    // Per page, the in-page registers that a completed write transaction set. Later reads of those
    // registers are ignored, since they would show the written value rather than the controller's
    // own.
    std::map<PageKey, std::set<uint8_t>> writtenFirst;
    std::set<PageKey> triggered;
    // Pages with at least one transaction that finished done; a fault on such a page is left out
    // of the profile.
    std::set<PageKey> completed;
    std::map<PageKey, Status> faulted;  // the first fault of each page
    std::set<uint8_t> devices;
    // Bus devices whose result flag lacked BusResultOK.
    std::set<uint8_t> absent;
    std::map<PageKey, std::vector<uint8_t>> busData;
    // Bus (device, second byte) pairs that were written; reads after the write are not kept as
    // data.
    std::set<PageKey> busWritten;
    std::map<uint8_t, uint8_t> aux;
    // Transactions whose op is Other or Unstarted.
    size_t unstarted = 0;
    // Triggered transactions whose wait never ended.
    size_t unfinished = 0;
};

// Only the first value seen is kept for each page register, aux selection, bus data pair and page
// fault, because emplace does not overwrite. Faulted and unfinished transactions contribute no
// values.
void Gather(const ECTransaction& t, Seen& seen) {
    if (t.op == Op::Aux) {
        if (!t.read.empty())
            seen.aux.emplace(t.command, t.read.front().second);
        return;
    }
    if (t.op == Op::Other || t.op == Op::Unstarted) {
        ++seen.unstarted;
        return;
    }
    const PageKey key{t.command, t.subCommand};
    seen.triggered.insert(key);
    if (t.status == Status::Timeout || t.status == Status::Fail) {
        seen.faulted.emplace(key, t.status);
        return;
    }
    if (t.status != Status::Done) {
        ++seen.unfinished;
        return;
    }
    seen.completed.insert(key);
    // A bus transaction counts only with its device byte and a result flag; without either it is
    // skipped. The data key uses the second header byte, or 0 when none was written.
    if (t.op == Op::Bus) {
        const auto device = FirstOf(t.written, CECUtility::RegBusFirst);
        const auto kind = FirstOf(t.written, CECUtility::RegBusKind);
        const auto second = FirstOf(t.written, CECUtility::RegBusSecond);
        const auto flag = FirstOf(t.read, CECUtility::RegResult);
        if (!device || !flag)
            return;
        if (!(*flag & CECUtility::BusResultOK)) {
            seen.absent.insert(*device);
            return;
        }
        seen.devices.insert(*device);
        const PageKey data{*device, second.value_or(0)};
        if (kind && (*kind & CECUtility::BusWriteKind)) {
            seen.busWritten.insert(data);
        } else if (!seen.busWritten.count(data)) {
            auto bytes = BusBytes(t.read);
            if (!bytes.empty())
                seen.busData.emplace(data, std::move(bytes));
        }
        return;
    }
    auto& page = seen.pages[key];
    auto& written = seen.writtenFirst[key];
    // A Read records in-page registers not yet written on this page. The only other op reaching
    // here is Write, which marks its in-page registers as written.
    if (t.op == Op::Read) {
        for (const auto& [reg, value] : t.read)
            if (InPage(reg) && !written.count(reg))
                page.emplace(reg, value);
    } else {
        for (const auto& [reg, value] : t.written)
            if (InPage(reg))
                written.insert(reg);
    }
}

// smbios is parsed without exceptions, and anything that is not a JSON object, including a parse
// failure, becomes an empty object. Pages with no registers are skipped. A page that both
// completed and faulted is written without its fault, and a device that both answered and did not
// is kept as present, each with a note. Faults come out only as timeout or fail, never busy.
json ProfileJson(const TraceRecord& record, const Seen& seen, std::vector<std::string>& notes) {
    json profile = json::object();
    profile["name"] = record.product.empty() ? "traced product" : "traced " + record.product;
    profile["description"] = "written by ec-trace-profile from an EC trace of platform " +
                             std::to_string(record.platform);
    profile["smbios"] = json::parse(record.smbios, nullptr, false);
    if (!profile["smbios"].is_object())
        profile["smbios"] = json::object();

    json pages = json::array();
    for (const auto& [key, registers] : seen.pages) {
        if (registers.empty())
            continue;
        json values = json::object();
        for (const auto& [reg, value] : registers)
            values[Hex(reg)] = value;
        pages.push_back({{"command", Hex(key.first)}, {"sub", Hex(key.second)}, {"registers", values}});
    }
    profile["pages"] = pages;

    json aux = json::object();
    for (const auto& [select, value] : seen.aux)
        aux[Hex(select)] = Hex(value);
    profile["aux"] = aux;

    json faults = json::array();
    for (const auto& [key, status] : seen.faulted) {
        if (seen.completed.count(key)) {
            notes.push_back("page " + Hex(key.first) + "/" + Hex(key.second) + " both completed and " +
                            (status == Status::Timeout ? "timed out" : "failed") + ": kept as working");
            continue;
        }
        faults.push_back({{"command", Hex(key.first)},
                          {"sub", Hex(key.second)},
                          {"mode", status == Status::Timeout ? "timeout" : "fail"}});
    }
    profile["faults"] = faults;

    json devices = json::array();
    for (uint8_t device : seen.devices)
        devices.push_back(Hex(device));
    json data = json::array();
    for (const auto& [key, bytes] : seen.busData)
        data.push_back({{"first", Hex(key.first)}, {"second", Hex(key.second)}, {"bytes", bytes}});
    profile["bus"] = {{"devices", devices}, {"data", data}};
    for (uint8_t device : seen.absent)
        if (seen.devices.count(device))
            notes.push_back("bus device " + Hex(device) + " both answered and did not: kept as present");
    return profile;
}

}  // namespace

// Considers only functions whose feature entry for this platform is an EC read, EC write or
// battery operation. Each call the code can make is rebuilt and checked against the trace, and
// each uncovered call becomes a line such as "Name (code) battery 2: page 0xB1/0x03 register
// 0x13". functionCount counts functions, not calls.
std::vector<std::string> UncoveredFunctions(const TraceRecord& record, size_t& functionCount) {
    std::set<PageKey> triggered;
    std::set<PageKey> faulted;
    std::map<PageKey, std::set<uint8_t>> readRegisters;
    std::set<uint8_t> selections;
    for (const ECTransaction& t : record.transactions) {
        const PageKey key{t.command, t.subCommand};
        if (t.op == Op::Aux) {
            selections.insert(t.command);
        } else if (t.op == Op::Read || t.op == Op::Write || t.op == Op::Bus) {
            triggered.insert(key);
            if (t.status == Status::Timeout || t.status == Status::Fail)
                faulted.insert(key);
            if (t.op == Op::Read)
                for (const auto& [reg, value] : t.read)
                    readRegisters[key].insert(reg);
        }
    }
    // A read of a register needs that register read (or the page to fail);
    // anything else needs a transaction on the page.
    auto covered = [&](PageKey key, uint8_t reg) {
        // reg 0 stands for "no register", because a command with dataIndex 0 never asks for a
        // register read.
        if (faulted.count(key))
            return true;
        if (reg == 0)
            return triggered.count(key) != 0;
        auto found = readRegisters.find(key);
        return found != readRegisters.end() && found->second.count(reg) != 0;
    };
    const auto plat = static_cast<std::uint32_t>(record.platform);
    std::vector<std::string> uncovered;
    functionCount = 0;
    for (const vornAPI::FunctionFeatures& function : vornAPI::FunctionFeatureTable()) {
        std::uint32_t op = 0;
        // When several entries match the platform, the op of the last one is used.
        for (int i = 0; i < function.features.count; ++i)
            if (function.features.entries[i].plat == plat)
                op = function.features.entries[i].op;
        const bool battery = op == kBattery || op == kBatteryShip;
        if (op != kECRead && op != kECWrite && !battery)
            continue;
        if ((op == kECRead && vornAPI::ECReadRefused(plat, function.func)) ||
            (op == kECWrite && vornAPI::ECWriteRefused(plat, function.func)))
            continue;
        const vornAPI::ECCommandRow* row = vornAPI::FindECCommandRow(function.func);
        if (row == nullptr)
            continue;  // registered without a command: no call reaches the controller
        const bool twoBatteries = row->commandRule == vornAPI::CommandRule::Battery && !vornAPI::IsSingleBattery(plat);
        ++functionCount;
        // index is only 0, or 0 and 1 for battery commands on a platform that is not
        // single-battery; each index is built and checked as its own call.
        for (std::uint32_t index = 0; index <= (twoBatteries ? 1u : 0u); ++index) {
            vornAPI::CAPIExchange exchange(function.func);
            exchange.index = index;
            const vornAPI::CAPIFeatureItem item(plat, op);
            auto command = battery ? vornAPI::BuildBatteryCommand(function.func, &exchange, &item)
                                   : vornAPI::BuildECCommand(function.func, &exchange, &item);
            // A command that cannot be built for this exchange is not reported as uncovered.
            if (!command)
                continue;
            std::vector<PageKey> needed;
            std::string what;
            // These two calls are covered by any Aux transaction that selected AuxStatusSelect,
            // not by a mailbox page.
            if (function.func == vornAPI::Call53 || function.func == vornAPI::Call54) {
                if (selections.count(CECUtility::AuxStatusSelect))
                    continue;
                what = "status byte " + Hex(CECUtility::AuxStatusSelect) + " of the second port pair";
            } else {
                // The battery serial number spans two pages, so both must be covered.
                if (function.func == vornAPI::GetBatterySerialNumber)
                    needed = {{command->command, vornAPI::CAPIJobWinIOBattery::SerialFirstPage},
                              {command->command, vornAPI::CAPIJobWinIOBattery::SerialSecondPage}};
                else
                    needed = {{command->command, command->subCommand}};
                // The result-block reads (version, serial number) name no register.
                const bool registerRead = (op == kECRead || battery) && command->dataIndex != 0 &&
                                          function.func != vornAPI::GetBatterySerialNumber;
                bool all = true;
                for (const PageKey& key : needed) {
                    // all stays true only if every needed page is covered; `what` lists every page
                    // either way for the message.
                    all = all && covered(key, registerRead ? command->dataIndex : 0);
                    what += (what.empty() ? "page " : ", ") + Hex(key.first) + "/" + Hex(key.second);
                }
                if (registerRead)
                    what += " register " + Hex(command->dataIndex);
                if (all)
                    continue;
            }
            std::string line = NameOf(function.func) + " (" + std::to_string(function.func) + ")";
            if (twoBatteries)
                line += " battery " + std::to_string(index + 1);
            uncovered.push_back(line + ": " + what);
        }
    }
    return uncovered;
}

ConvertedProfile ConvertTrace(const TraceRecord& record) {
    ConvertedProfile out;
    Seen seen;
    for (const ECTransaction& t : record.transactions)
        Gather(t, seen);
    json profile = ProfileJson(record, seen, out.notes);
    // Indents by one space and replaces invalid UTF-8 in strings instead of throwing.
    out.json = profile.dump(1, ' ', false, json::error_handler_t::replace) + "\n";

    if (!record.formatSeen)
        out.notes.push_back("no trace header: not written by the vorn-ulmar tracer, or its start is missing");
    if (record.smbios == "{}")
        out.notes.push_back("the trace has no SMBIOS identity: add an \"smbios\" section before serving the profile");
    if (!record.ended)
        out.notes.push_back("the trace does not end cleanly (the daemon was still running or was killed)");
    if (record.dropped != 0)
        out.notes.push_back(std::to_string(record.dropped) + " lines were dropped while tracing: values may be missing");
    if (record.badLines != 0)
        out.notes.push_back(std::to_string(record.badLines) + " lines not understood, the first at line " +
                            std::to_string(record.firstBadLine));
    // Unstarted and unfinished transactions are reported as one count.
    if (seen.unstarted != 0 || seen.unfinished != 0)
        out.notes.push_back("transactions that never started or never finished, left out: " +
                            std::to_string(seen.unstarted + seen.unfinished));

    size_t functions = 0;
    const auto uncovered = UncoveredFunctions(record, functions);
    // The coverage summary comes after the notes on the trace itself, followed by one note per
    // uncovered call.
    out.notes.push_back("product " + (record.product.empty() ? std::string("unknown") : record.product) +
                        " (platform " + std::to_string(record.platform) + "): " +
                        std::to_string(functions) + " controller functions, " + std::to_string(uncovered.size()) +
                        " calls not covered by the trace");
    for (const std::string& line : uncovered)
        out.notes.push_back("not covered: " + line);
    return out;
}

}  // namespace vornTrace
