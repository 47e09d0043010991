/*
 * Decides whether the port layer is traced and builds the header of the trace. TraceFileChoice
 * prefers the environment variable named by kTraceEnvironment over the path stored by
 * SetConfiguredTraceFile. TraceIfAsked uses that choice to wrap a backend in a TracingPortBackend
 * with a new TraceWriter and the lines from TraceHeader. TraceHeader reads this machine's SMBIOS
 * table for the platform, the product and the identity strings.
 */
#include "trace/TraceSetup.h"

#include <cstdlib>
#include <iostream>

#include <nlohmann/json.hpp>

#include "sdk/smbios/CSMBIOSUefiUtility.h"
#include "sdk/smbios/SMBIOSField.h"
#include "server/log/Log.h"
#include "server/log/OneLine.h"
#include "trace/TraceFormat.h"
#include "trace/TracingPortBackend.h"

namespace vornTrace {

namespace {

std::string configuredFile;

struct IdentityField {
    const char* section;
    const char* key;
    vornAPI::SMBIOSField field;
};

// The identity strings in the shape tools/smbios-table writes them from.
constexpr IdentityField kIdentity[] = {
    {"bios", "vendor", vornAPI::BiosVendorField},
    {"bios", "version", vornAPI::BiosVersionField},
    {"bios", "date", vornAPI::BiosDateField},
    {"system", "manufacturer", vornAPI::SystemManufacturerField},
    {"system", "product", vornAPI::SystemProductField},
    {"system", "version", vornAPI::SystemVersionField},
    {"system", "serial", vornAPI::SystemSerialField},
    {"board", "manufacturer", vornAPI::BoardManufacturerField},
    {"board", "product", vornAPI::BoardProductField},
    {"board", "version", vornAPI::BoardVersionField},
    {"board", "serial", vornAPI::BoardSerialField},
};

// SMBIOS structure type 11 holds the OEM strings; they are read by number from 1 until the first
// empty one, at most kMaxOemStrings.
constexpr int kOemType = 11;
constexpr int kMaxOemStrings = 64;

}  // namespace

void SetConfiguredTraceFile(const std::string& path) {
    configuredFile = path;
}

std::string TraceFileChoice() {
    const char* env = std::getenv(kTraceEnvironment);
    if (env != nullptr && *env != '\0')
        return env;
    return configuredFile;
}

std::vector<std::string> TraceHeader() {
    vornAPI::CSMBIOSUefiUtility smbios;
    int platform = vornAPI::PlatformNone;
    std::string product;
    nlohmann::json identity = nlohmann::json::object();
    // When the table cannot be read, the header is still written, with PlatformNone, an empty
    // product and "{}" as identity.
    if (smbios.InitSMBIOS()) {
        smbios.ParseTable();
        platform = smbios.CheckProduct(product);
        for (const IdentityField& item : kIdentity) {
            const std::string text = smbios.GetFieldString(item.field, 0);
            // Empty strings are left out, as CleanIdentity drops them again when reading.
            if (!text.empty())
                identity[item.section][item.key] = text;
        }
        nlohmann::json oem = nlohmann::json::array();
        for (int number = 1; number <= kMaxOemStrings; ++number) {
            const std::string text = smbios.GetString(kOemType, number, 0);
            if (text.empty())
                break;
            oem.push_back(text);
        }
        if (!oem.empty())
            identity["oem"] = oem;
    }
    using nlohmann::json;
    // Each entry becomes one header line, since ParseTrace reads the file line by line and matches
    // these tags as prefixes.
    return {
        std::string(kFormatLine),
        std::string(kPlatformTag) + std::to_string(platform),
        std::string(kProductTag) + vornLog::oneLine(product),
        // Firmware strings need not be UTF-8; the dump must not throw.
        std::string(kSmbiosTag) + identity.dump(-1, ' ', false, json::error_handler_t::replace),
    };
}

std::unique_ptr<vornAPI::PortBackend> TraceIfAsked(std::unique_ptr<vornAPI::PortBackend> backend) {
    const std::string path = TraceFileChoice();
    // With no file asked for, or no backend to wrap, the backend is returned unchanged.
    if (path.empty() || !backend)
        return backend;
    auto writer = std::make_unique<TraceWriter>(path);
    if (!writer->Opened()) {
        const std::string line = "EC trace file " + vornLog::oneLine(path) + " cannot be opened (" +
                                 writer->Error() + "); serving without a trace";
        std::cerr << line << std::endl;
        LOGE << line;
        return backend;
    }
    LOGI << "Tracing the embedded controller into " << vornLog::oneLine(path);
    // The header is built now but written only when the wrapped backend is opened.
    return std::make_unique<TracingPortBackend>(std::move(backend), std::move(writer), TraceHeader());
}

}  // namespace vornTrace
