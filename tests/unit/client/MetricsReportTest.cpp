/*
 * Tests the client's metrics report. collectMetrics asks a request function for each figure and
 * builds a snapshot; metricsExposition turns the snapshot, or its absence, into exposition text;
 * writeTextfile puts that text into a directory. The map in machine() answers the requests, so
 * every expected line can be checked exactly.
 */
#include "client/MetricsReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "client/Textfile.h"

namespace vornClient {
namespace {

// A machine like the simulated Arvel 3S: battery 1 answers empty for what it
// lacks, the disk life is unknown, nothing answers a protection flag.
std::map<std::string, std::string> machine() {
    // The serial number holds a quote, a backslash and a newline for the escaping test. Requests
    // missing from the map get an empty reply.
    return {
        {"computer/query/SerialNumber", "A3S \"24\"\\x\n"},
        {"computer/query/ProductName", "VORN-A3S-156"},
        {"computer/query/PlatformName", ""},
        {"computer/query/UlmarVersion", "2.1.186"},
        {"computer/query/AdaptorStatus", "Plugout"},
        {"computer/query/Touch", "On"},
        {"computer/query/BackLight", "Off"},
        {"battery/query/Status", "Discharging"},
        {"battery/query/RemainPercent", "87"},
        {"battery/query/RemainingCapacity", "4360"},
        {"battery/query/FullChargeCapacity", "5010"},
        {"battery/query/DesignCapacity", "5200"},
        {"battery/query/Voltage", "16420"},
        {"battery/query/Current", "-850"},
        {"battery/query/Temperature", "3006"},
        {"battery/query/Cyclecount", "57"},
        {"battery/query/Status/1", "Plugout"},
        {"linux/query/CpuUsage", "12"},
        {"linux/query/DiskLifespan", "-1.00"},
    };
}

std::string exposition() {
    const auto replies = machine();
    auto snapshot = collectMetrics([&replies](const std::string& request) -> std::optional<std::string> {
        auto found = replies.find(request);
        // A missing request gets an empty string rather than nullopt, so collection runs to the
        // end and a snapshot exists.
        return found == replies.end() ? "" : found->second;
    });
    EXPECT_TRUE(snapshot.has_value());
    return metricsExposition(snapshot);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

bool has(const std::vector<std::string>& all, const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
}

TEST(Metrics, FiguresInBaseUnitsPerBattery) {
    // Raw replies are converted: 87 percent to 0.87, 4360 mAh to 4.36 Ah, 16420 mV to 16.42 V,
    // -850 mA to -0.85 A, and 3006 to 300.6 - 273.15 = 27.45 °C. Health is 5010/5200, and time to
    // empty is 4.36/0.85 h, about 18466 s.
    const auto all = lines(exposition());
    for (const char* line : {
             "vorn_ulmar_up 1",
             "vorn_ulmar_adaptor_online 0",
             "vorn_ulmar_touch_on 1",
             "vorn_ulmar_backlight_on 0",
             "vorn_ulmar_battery_present{battery=\"0\"} 1",
             "vorn_ulmar_battery_present{battery=\"1\"} 0",
             "vorn_ulmar_battery_charge_ratio{battery=\"0\"} 0.87",
             "vorn_ulmar_battery_charge_amperehours{battery=\"0\"} 4.36",
             "vorn_ulmar_battery_charge_full_amperehours{battery=\"0\"} 5.01",
             "vorn_ulmar_battery_charge_full_design_amperehours{battery=\"0\"} 5.2",
             "vorn_ulmar_battery_voltage_volts{battery=\"0\"} 16.42",
             "vorn_ulmar_battery_current_amperes{battery=\"0\"} -0.85",
             "vorn_ulmar_battery_temp_celsius{battery=\"0\"} 27.45",
             "vorn_ulmar_battery_cyclecount{battery=\"0\"} 57",
             "vorn_ulmar_battery_health_ratio{battery=\"0\"} 0.9634615384615386",
             "vorn_ulmar_battery_time_to_empty_seconds{battery=\"0\"} 18466",
             "vorn_ulmar_cpu_usage_ratio 0.12",
             "# TYPE vorn_ulmar_battery_charge_ratio gauge",
         }) {
        EXPECT_TRUE(has(all, line)) << line;
    }
}

TEST(Metrics, WhatTheMachineDoesNotHaveIsLeftOutNotZero) {
    const std::string text = exposition();
    // Empty or absent answers, and the disk life of -1.00, leave their metric out entirely instead
    // of printing zero.
    for (const char* absent : {"vorn_ulmar_disk_life_ratio", "vorn_ulmar_battery_protection_damaged",
                               "vorn_ulmar_power_supply_output_volts", "battery_time_to_full_seconds",
                               "vorn_ulmar_battery_charge_ratio{battery=\"1\"}", "platform_name="}) {
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    }
}

// Each HELP line sets the current family, the TYPE line that follows must call it a gauge, and
// every sample's name up to "{" or a space must match the family.
TEST(Metrics, EveryFamilyHasHelpAndTypeBeforeItsSamples) {
    std::string current;
    for (const std::string& line : lines(exposition())) {
        if (line.starts_with("# HELP ")) {
            // The name runs from column 7 to the next space; for example, "# HELP vorn_ulmar_up 1
            // when ..." gives "vorn_ulmar_up".
            current = line.substr(7, line.find(' ', 7) - 7);
            continue;
        }
        if (line.starts_with("# TYPE ")) {
            EXPECT_EQ(line, "# TYPE " + current + " gauge");
            continue;
        }
        const std::string name = line.substr(0, line.find_first_of("{ "));
        EXPECT_EQ(name, current) << line;
    }
}

TEST(Metrics, InfoLabelsAreEscaped) {
    const std::string text = exposition();
    EXPECT_NE(
        text.find("vorn_ulmar_info{serial_number=\"A3S \\\"24\\\"\\\\x\\n\",product_name=\"VORN-A3S-156\","
                  "service_version=\"2.1.186\"} 1\n"),
        std::string::npos)
        << text;
    // Valid UTF-8 is kept, while each invalid byte, including each byte of an encoded surrogate,
    // becomes one EF BF BD.
    EXPECT_EQ(labelValue("ok \xC3\xA9"), "ok \xC3\xA9");
    EXPECT_EQ(labelValue("bad \xFF\xC3"), "bad \xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(labelValue("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "no surrogates";
}

TEST(Metrics, NoAnswerGivesOnlyUpZero) {
    size_t asked = 0;
    // The fourth request gets nullopt. The count shows that collection stops right there, and no
    // snapshot is made.
    auto snapshot = collectMetrics([&](const std::string&) -> std::optional<std::string> {
        return asked++ < 3 ? std::optional<std::string>("x") : std::nullopt;
    });
    EXPECT_FALSE(snapshot.has_value());
    EXPECT_EQ(asked, 4u) << "nothing is asked after a request went unanswered";
    // Without a snapshot, the exposition is only vorn_ulmar_up 0 with its HELP and TYPE lines.
    EXPECT_EQ(metricsExposition(std::nullopt),
              "# HELP vorn_ulmar_up 1 when the vorn-ulmar daemon answered, 0 when it did not.\n"
              "# TYPE vorn_ulmar_up gauge\n"
              "vorn_ulmar_up 0\n");
}

TEST(Textfile, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    namespace fs = std::filesystem;
    // The process id in the directory name keeps concurrent runs apart.
    const fs::path dir = fs::temp_directory_path() / ("vorn-textfile-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / kTextfileName;
    EXPECT_EQ(writeTextfile(dir, "first\n"), "");
    const fs::file_status status = fs::status(target);
    // The written file is expected to be readable by everyone but writable only by its owner, that
    // is 0644.
    EXPECT_EQ(status.permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write |
                                                         fs::perms::group_read | fs::perms::others_read);
    // A reader holding the old file keeps reading it whole.
    std::ifstream held(target);
    EXPECT_EQ(writeTextfile(dir, "second\n"), "");
    std::string line;
    // The stream opened before the second write still reads the old content whole.
    std::getline(held, line);
    EXPECT_EQ(line, "first");
    std::ifstream fresh(target);
    std::getline(fresh, line);
    EXPECT_EQ(line, "second");
    // Exactly one entry, the target, remains, so no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Writing into a directory that does not exist returns an error naming it and adds nothing to
    // the test directory.
    const std::string error = writeTextfile((dir / "missing").string(), "x\n");
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vornClient
