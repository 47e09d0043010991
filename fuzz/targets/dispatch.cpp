// The whole request path: every input is split into requests at byte 0xFF
// and each goes through processRequest of one long-lived dispatcher, on a
// simulated product whose controller has slow and failing pages. Programs
// the Linux actions start are harmless stand-ins first on PATH; the target
// refuses to run when that does not hold.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "dispatch/mqControl.h"
#include "sdk/api/vornAPI.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxRequests = 16;

void InstallStandIns(const fs::path& bin) {
    fs::create_directories(bin);
    for (const char* name : {"systemctl", "shutdown", "notify-send", "last"}) {
        const fs::path script = bin / name;
        std::ofstream(script) << "#!/bin/sh\n" << (std::string(name) == "last" ? "echo 'fuzz pts/0'\n" : "") << "exit 0\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    const std::string path = bin.string() + ":/usr/bin:/bin";
    ::setenv("PATH", path.c_str(), 1);
    const std::string probe = "test \"$(command -v shutdown)\" = '" + (bin / "shutdown").string() +
                              "' && test \"$(command -v systemctl)\" = '" + (bin / "systemctl").string() + "'";
    if (std::system(probe.c_str()) != 0) {
        std::fprintf(stderr, "stand-ins are not first on PATH; not fuzzing\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& root = vornFuzz::ScratchRoot();
    const std::string source = VORN_SOURCE_DIR;
    const std::string build = "/usr/bin/python3 " + source + "/tools/sim-root --profile " + source +
                              "/sim/arvel3s.json --out " + root + " > /dev/null";
    if (std::system(build.c_str()) != 0) {
        std::fprintf(stderr, "could not build the simulated root\n");
        std::abort();
    }
    // The product's own controller, with one failing page and one that
    // answers only after a few status reads. (A timing-out page costs a
    // second per request: the soak test has those.)
    std::ifstream in(source + "/sim/arvel3s.json");
    nlohmann::json profile = nlohmann::json::parse(in);
    profile["faults"] = nlohmann::json::array({
        {{"command", "0xB1"}, {"sub", "0x05"}, {"mode", "fail"}},
        {{"command", "0xA2"}, {"sub", "0x01"}, {"mode", "busy"}, {"reads", 3}},
    });
    const std::string profilePath = root + "/controller.json";
    std::ofstream(profilePath) << profile.dump();
    ::setenv("VORN_ULMAR_EC", profilePath.c_str(), 1);
    InstallStandIns(fs::path(root) / "stand-in-bin");
    vornFuzz::LogEverything();
    if (vornAPI::vornDriverOpen() != vornAPI::Success) {
        std::fprintf(stderr, "the simulated product did not open\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vornServer::mqControl control;
    const std::string input = vornFuzz::AsText(data, size);
    size_t start = 0;
    for (size_t n = 0; n < kMaxRequests && start <= input.size(); ++n) {
        size_t end = input.find('\xff', start);
        if (end == std::string::npos) end = input.size();
        control.processRequest(input.substr(start, end - start));
        start = end + 1;
    }
    // Whatever came before, the dispatcher still serves: the cache keeps a
    // text and the SDK still answers.
    const std::string probe = "probe " + std::to_string(size);
    FUZZ_CHECK(control.processRequest("ulmar/cache/Push/" + probe) == "ok", input.substr(0, 200));
    FUZZ_CHECK(control.processRequest("ulmar/cache/Pop") == probe, input.substr(0, 200));
    FUZZ_CHECK(!control.processRequest("computer/query/SDKVersion").empty(), input.substr(0, 200));
    return 0;
}
