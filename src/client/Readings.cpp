/*
 * One constexpr table describes each request word: its unit, JSON key, how it appears in the
 * metrics, and the metric name and help. quantity turns a raw reply into a number by that unit,
 * reading word units as 1/0 and parsing the rest strictly. metricScale, forPeople and
 * deriveBattery all start from that quantity. fixed, shortest and duration are the number formats
 * they share. Rows with Metric::None are not exported as metrics.
 */
#include "client/Readings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vornClient {

using namespace vornServer;

namespace {

using U = Unit;
using M = Metric;

// Every word `status` shows, and every figure `metrics` writes. Metric names
// take node_exporter's power_supply stems (present, online, cyclecount,
// temp_celsius, charge/charge_full/charge_full_design) with the units spelled
// as Prometheus's naming rules ask (node_exporter's own legacy names say
// "volt", "ampere" and leave charge_full bare). Ampere-hours are written as one word
// ("amperehours", as node_exporter writes "watthour"): promtool's lint
// rejects "_hours" as a time unit that should be seconds.
constexpr Reading kReadings[] = {
    {actionQueryComputer, cmdSerialNumber, U::Text, "serial_number", M::Label, "serial_number", ""},
    {actionQueryComputer, cmdProductName, U::Text, "product_name", M::Label, "product_name", ""},
    {actionQueryComputer, cmdPlatformName, U::Text, "platform_name", M::Label, "platform_name", ""},
    {actionQueryComputer, cmdUlmarVersion, U::Text, "service_version", M::Label, "service_version", ""},
    {actionQueryComputer, cmdSDKVersion, U::Text, "sdk_version", M::Label, "sdk_version", ""},
    {actionQueryComputer, cmdECVersion, U::Text, "ec_version", M::Label, "ec_version", ""},
    {actionQueryComputer, cmdBIOSVersion, U::Text, "bios_version", M::Label, "bios_version", ""},
    {actionQueryComputer, cmdBIOSBuildDate, U::Text, "bios_date", M::Label, "bios_date", ""},
    {actionQueryComputer, cmdAdaptorStatus, U::Adaptor, "adaptor_online", M::Gauge, "adaptor_online",
     "1 when the AC adaptor is plugged in, 0 when the machine runs on its batteries."},
    {actionQueryComputer, cmdPowerSupplyModel, U::Text, "power_supply_model", M::None, "", ""},
    {actionQueryComputer, cmdPowerSupplyVout, U::Volts, "power_supply_output_v", M::Gauge,
     "power_supply_output_volts", "Output voltage of the built-in power supply in volts."},
    {actionQueryComputer, cmdTouch, U::OnOff, "touch_on", M::Gauge, "touch_on",
     "1 when the touch panel is switched on, 0 when off."},
    {actionQueryComputer, cmdBackLight, U::OnOff, "backlight_on", M::Gauge, "backlight_on",
     "1 when the display backlight is switched on, 0 when off."},
    {actionQueryComputer, cmdGetTemperature1, U::Number, "temperature_1", M::None, "", ""},

    {actionQueryBattery, cmdStatus, U::BatteryStatus, "present", M::Gauge, "battery_present",
     "1 when a battery is in the slot, 0 when the slot is empty."},
    {actionQueryBattery, cmdRemainPercent, U::Percent, "charge_percent", M::Gauge, "battery_charge_ratio",
     "Charge of the battery as a ratio of its full charge (0 to 1)."},
    {actionQueryBattery, cmdRemainingCapacity, U::MilliampereHours, "remaining_capacity_mah", M::Gauge,
     "battery_charge_amperehours", "Charge left in the battery in ampere-hours."},
    {actionQueryBattery, cmdFullChargeCapacity, U::MilliampereHours, "full_charge_capacity_mah", M::Gauge,
     "battery_charge_full_amperehours", "Charge the battery holds when full, in ampere-hours."},
    {actionQueryBattery, cmdDesignCapacity, U::MilliampereHours, "design_capacity_mah", M::Gauge,
     "battery_charge_full_design_amperehours", "Charge the battery was designed to hold, in ampere-hours."},
    {actionQueryBattery, cmdVoltage, U::Millivolts, "voltage_v", M::Gauge, "battery_voltage_volts",
     "Voltage of the battery in volts."},
    {actionQueryBattery, cmdCurrent, U::Milliamperes, "current_a", M::Gauge, "battery_current_amperes",
     "Current of the battery in amperes, positive while charging, negative while discharging."},
    {actionQueryBattery, cmdTemperature, U::DeciKelvin, "temperature_c", M::Gauge, "battery_temp_celsius",
     "Temperature of the battery in degrees Celsius."},
    {actionQueryBattery, cmdCyclecount, U::Count, "cycle_count", M::Gauge, "battery_cyclecount",
     "Charge cycles the battery has counted (a gauge: a swapped battery brings its own count)."},
    {actionQueryBattery, cmdProtection, U::Protection, "protection_damaged", M::Gauge,
     "battery_protection_damaged", "1 when the battery's protection reports it damaged, 0 when ok."},

    {actionQueryLinux, cmdCpuUsage, U::Percent, "cpu_usage_percent", M::Gauge, "cpu_usage_ratio",
     "CPU usage over the daemon's last six-second window as a ratio (0 to 1)."},
    {actionQueryLinux, cmdDiskRead, U::BytesPerSecond, "disk_read_bytes_per_second", M::None, "", ""},
    {actionQueryLinux, cmdDiskWrite, U::BytesPerSecond, "disk_write_bytes_per_second", M::None, "", ""},
    {actionQueryLinux, cmdDiskLifespan, U::Percent, "disk_life_percent", M::Gauge, "disk_life_ratio",
     "Remaining life of the system disk as a ratio (0 to 1), from its SMART or NVMe health data."},
    {actionQueryLinux, cmdHostName, U::Text, "host_name", M::None, "", ""},
    {actionQueryLinux, cmdIP, U::Text, "ipv4_address", M::None, "", ""},
    {actionQueryLinux, cmdWLANSSID, U::Text, "wlan_ssid", M::None, "", ""},
    {actionQueryLinux, cmdWLANSignal, U::Percent, "wlan_signal_percent", M::None, "", ""},
    {actionQueryLinux, cmdNetworkSend, U::BytesPerSecond, "network_send_bytes_per_second", M::None, "", ""},
    {actionQueryLinux, cmdNetworkReceive, U::BytesPerSecond, "network_receive_bytes_per_second", M::None, "",
     ""},
};

// Parses the whole text as a finite double: empty text, trailing characters ("12 V"), leading
// spaces or '+', and parsed infinities or NaN all give nothing.
std::optional<double> number(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Exactly two reply words map to 1 and 0; any other reply, including another letter case, gives
// nothing.
std::optional<double> flag(std::string_view reply, std::string_view yes, std::string_view no) {
    if (reply == yes) return 1.0;
    if (reply == no) return 0.0;
    return std::nullopt;
}

}  // namespace

// The span views the static table, so pointers to its rows stay valid for the whole program, as
// the metrics snapshot relies on.
std::span<const Reading> readingTable() { return kReadings; }

// A linear search returning the first row with this action and command, or null when there is
// none.
const Reading* findReading(mqActionType action, mqCmdType cmd) {
    for (const Reading& reading : kReadings) {
        if (reading.action == action && reading.cmd == cmd) return &reading;
    }
    return nullptr;
}

// Word units are matched first and never parsed; every other unit must parse as a number and is
// then converted by the second switch.
std::optional<double> quantity(Unit unit, std::string_view reply) {
    switch (unit) {
        case Unit::Text:
            return std::nullopt;
        case Unit::OnOff:
            return flag(reply, "On", "Off");
        case Unit::Adaptor:
            return flag(reply, "Plugin", "Plugout");
        case Unit::Protection:
            return flag(reply, "damaged", "ok");
        case Unit::BatteryStatus:
            // Both Charging and Discharging mean a battery is in the slot; Plugout means it is
            // empty.
            if (reply == "Charging" || reply == "Discharging") return 1.0;
            if (reply == "Plugout") return 0.0;
            return std::nullopt;
        default:
            break;
    }
    auto value = number(reply);
    if (!value) return std::nullopt;
    switch (unit) {
        case Unit::Percent:
            // A negative percent gives nothing, e.g. "-1.00"; zero and above pass unchanged.
            if (*value < 0) return std::nullopt;
            return value;
        case Unit::Millivolts:
        case Unit::Milliamperes:
            // 16420 mV gives 16.42 V; -850 mA gives -0.85 A.
            return *value / 1000.0;
        case Unit::DeciKelvin:
            // Tenths of a kelvin to °C: (3006 - 2731.5) / 10 = 27.45.
            return (*value - 2731.5) / 10.0;
        default:
            // Number, Count, Volts, BytesPerSecond and MilliampereHours pass through unchanged.
            return value;
    }
}

// Applied by the metrics after quantity: 87 % becomes 0.87 and 5200 mAh becomes 5.2 Ah; volts,
// amperes and °C already are base units.
double metricScale(Unit unit) {
    switch (unit) {
        case Unit::Percent:
            return 0.01;
        case Unit::MilliampereHours:
            return 0.001;
        default:
            return 1.0;
    }
}

// True for exactly the four units that quantity reads as words.
bool isFlag(Unit unit) {
    return unit == Unit::OnOff || unit == Unit::Adaptor || unit == Unit::Protection ||
           unit == Unit::BatteryStatus;
}

// Text is shown as written; every other unit goes through quantity first, so a reply it cannot
// convert shows "not available".
std::string forPeople(Unit unit, std::string_view reply) {
    if (unit == Unit::Text) return reply.empty() ? kNotAvailable : std::string(reply);
    auto value = quantity(unit, reply);
    if (!value) return kNotAvailable;
    // For the word units a nonzero quantity selects the first wording.
    const bool on = *value != 0;
    switch (unit) {
        case Unit::OnOff:
            return on ? "on" : "off";
        case Unit::Adaptor:
            return on ? "plugged in" : "unplugged";
        case Unit::Protection:
            return on ? "damaged" : "ok";
        case Unit::BatteryStatus:
            // Present is 1 for both Charging and Discharging, so the raw reply chooses between
            // them.
            return on ? (reply == "Charging" ? "charging" : "discharging") : "no battery";
        case Unit::Percent:
            return shortest(*value) + " %";
        case Unit::MilliampereHours:
            return shortest(*value) + " mAh";
        case Unit::Millivolts:
        case Unit::Volts:
            return fixed(*value, 2) + " V";
        case Unit::Milliamperes:
            // A positive current gets an explicit plus, a negative keeps the minus from fixed,
            // e.g. 0.85 gives "+0.850 A" and -0.85 gives "-0.850 A".
            return (*value > 0 ? "+" : "") + fixed(*value, 3) + " A";
        case Unit::DeciKelvin:
            return fixed(*value, 1) + " °C";
        case Unit::BytesPerSecond:
            return shortest(*value) + " B/s";
        default:
            return shortest(*value);
    }
}

// Capacities come in mAh and current in A, as quantity gives them.
BatteryDerived deriveBattery(std::optional<double> remainingMah, std::optional<double> fullMah,
                             std::optional<double> designMah, std::optional<double> currentA) {
    constexpr double kSecondsPerHour = 3600;
    BatteryDerived derived;
    // Health needs both capacities and a positive design capacity, so there is no division by
    // zero; e.g. 4800 / 5200 gives about 92.3 %.
    if (fullMah && designMah && *designMah > 0) derived.healthPercent = *fullMah / *designMah * 100.0;
    // The time estimates need remaining charge and a nonzero current; otherwise only health may be
    // set.
    if (!remainingMah || !currentA || *currentA == 0) return derived;
    // The current goes back to mA so that mAh / mA gives hours.
    const double milliamperes = *currentA * 1000.0;
    if (milliamperes < 0) {
        // Negative current means discharging; e.g. 2600 mAh at -850 mA gives 2600 / 850 * 3600,
        // about 11012 s.
        derived.secondsToEmpty = *remainingMah / -milliamperes * kSecondsPerHour;
    } else if (fullMah) {
        // Charging needs the full capacity; a remaining charge above full is clamped to 0 s rather
        // than negative, e.g. (5200 - 2600) / 1300 * 3600 = 7200 s.
        derived.secondsToFull = std::max(0.0, *fullMah - *remainingMah) / milliamperes * kSecondsPerHour;
    }
    return derived;
}

std::string fixed(double value, int decimals) {
    // The values come from decimal replies (27.45 is 27.4499999...); a
    // nudge of a few units in the last place lets their halves round up.
    double scale = std::pow(10.0, decimals);
    // Working on the magnitude makes halves round away from zero for negative values as well.
    double scaled = std::fabs(value) * scale * (1 + 1e-12);
    // floor(x + 0.5) rounds halves up, e.g. 27.45 with one decimal is 274.5 after the nudge and
    // becomes 275.
    auto units = static_cast<uint64_t>(std::floor(scaled + 0.5));
    auto whole = static_cast<uint64_t>(scale);
    // No minus is written when the value rounds to zero, so -0.0004 with three decimals gives
    // "0.000".
    std::string text = (value < 0 && units != 0) ? "-" : "";
    text += std::to_string(units / whole);
    if (decimals > 0) {
        std::string fraction = std::to_string(units % whole);
        // The fraction is left-padded to `decimals` digits, e.g. units 2705 with two decimals: 27
        // and "5" padded to "05" give "27.05".
        text += "." + std::string(decimals - fraction.size(), '0') + fraction;
    }
    return text;
}

// to_chars without a format writes the shortest text that reads back to the same double.
std::string shortest(double value) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    // On a conversion error the text is "NaN".
    return error == std::errc() ? std::string(text, end) : "NaN";
}

std::string duration(double seconds) {
    // Negative seconds count as zero; llround sends halves away from zero, e.g. 9330 s is 155.5
    // min and becomes 156.
    const long long minutes = std::llround(std::max(0.0, seconds) / 60.0);
    if (minutes < 60) return std::to_string(minutes) + " min";
    // 156 minutes give "2 h 36 min"; the minutes are not zero-padded.
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

}  // namespace vornClient
