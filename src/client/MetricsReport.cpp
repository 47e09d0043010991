/*
 * collectMetrics walks the reading table and asks the daemon once for each row that has a metric,
 * twice (battery 0 and 1) for battery rows, keeping the raw replies. metricsExposition turns that
 * snapshot into text in a fixed order. First comes the up family, then one info line whose labels
 * are the answered text rows. Next is one gauge family per Gauge row, its replies converted by
 * quantity and metricScale. Last come the battery families derived from capacities and current. A
 * family with no samples is left out entirely, and labelValue, helped by utf8Length, makes label
 * text fit the format.
 */
#include "client/MetricsReport.h"

#include <cmath>
#include <cstdint>
#include <map>

#include "client/RequestCatalogue.h"

namespace vornClient {

using namespace vornServer;

namespace {

// Battery rows are asked, and derived figures computed, for indices 0 and 1 only.
constexpr int kBatteries = 2;

// One sample line of a family: the battery label when set, and the value already in the metric's
// base unit.
struct Sample {
    std::optional<int> battery;
    double value;
};

// Rounds a time estimate to whole seconds and keeps nothing as nothing, e.g. 1234.6 becomes 1235.
std::optional<double> wholeSeconds(std::optional<double> seconds) {
    return seconds ? std::optional<double>(std::round(*seconds)) : std::nullopt;
}

// A family of figures that follow from a battery's readings.
struct DerivedFamily {
    const char* name;
    const char* help;
    // Chooses this family's figure from the derived set; nothing leaves that battery out of the
    // family.
    std::optional<double> (*pick)(const BatteryDerived&);
};

constexpr DerivedFamily kDerived[] = {
    {"battery_health_ratio", "Full-charge capacity as a ratio of the design capacity (1 when new).",
     [](const BatteryDerived& d) {
         // A percentage becomes a ratio, e.g. 92.5 gives 0.925.
         return d.healthPercent ? std::optional<double>(*d.healthPercent / 100.0) : std::nullopt;
     }},
    {"battery_time_to_empty_seconds",
     "Time until the battery is empty at the present current, while discharging.",
     [](const BatteryDerived& d) { return wholeSeconds(d.secondsToEmpty); }},
    {"battery_time_to_full_seconds", "Time until the battery is full at the present current, while charging.",
     [](const BatteryDerived& d) { return wholeSeconds(d.secondsToFull); }},
};

// Appends HELP, TYPE gauge and one line per sample under the prefixed name; with no samples
// nothing at all is written, so a figure no battery has never appears.
void family(std::string& text, const std::string& name, const char* help,
            const std::vector<Sample>& samples) {
    if (samples.empty()) return;
    const std::string full = kMetricPrefix + name;
    text += "# HELP " + full + " " + help + "\n";
    text += "# TYPE " + full + " gauge\n";
    for (const Sample& sample : samples) {
        text += full;
        // An unlabelled sample prints the bare name ("vorn_ulmar_up 1"), a battery sample adds its
        // index ("vorn_ulmar_battery_present{battery=\"0\"} 1").
        if (sample.battery) text += "{battery=\"" + std::to_string(*sample.battery) + "\"}";
        text += " " + shortest(sample.value) + "\n";
    }
}

// The unscaled quantity (mAh, A) of the first reply with this command and battery; nothing when
// none was asked or the reply does not convert.
std::optional<double> quantityOf(const MetricsSnapshot& snapshot, std::optional<int> battery, mqCmdType cmd) {
    for (const MetricReply& reply : snapshot.replies) {
        // Matching the battery too keeps rows of other actions, whose battery is nothing, from
        // matching an integer battery.
        if (reply.battery == battery && reply.reading->cmd == cmd)
            return quantity(reply.reading->unit, reply.reply);
    }
    return std::nullopt;
}

// A UTF-8 sequence starting at `i`: its length, or 0 when it is not valid.
size_t utf8Length(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The lead byte sets the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a
    // continuation byte or anything else as lead gives 0.
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    // A sequence cut off by the end of the text is invalid.
    if (length == 0 || i + length > text.size()) return 0;
    // 0x7F >> length masks the lead's payload bits, e.g. 0x1F for a two-byte lead, 0x07 for a
    // four-byte one.
    uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        // Each following byte must be 10xxxxxx and adds six bits to the code point.
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        point = point << 6 | (byte(i + k) & 0x3F);
    }
    constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, points above U+10FFFF and UTF-16 surrogates; e.g. C0 80 decodes to
    // 0, below the two-byte smallest 0x80.
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

// Returns nothing at the first unanswered request, so a partial snapshot is never returned; each
// reply keeps a pointer into the static reading table.
std::optional<MetricsSnapshot> collectMetrics(const Ask& ask) {
    MetricsSnapshot snapshot;
    for (const Reading& reading : readingTable()) {
        if (reading.metric == Metric::None) continue;
        // Rows of the battery action are asked for battery 0 then battery 1; every other row once,
        // with no battery.
        const bool perBattery = reading.action == actionQueryBattery;
        for (int battery = 0; battery < (perBattery ? kBatteries : 1); ++battery) {
            // The battery action reads battery 1 for the option "1" and battery 0 without one.
            auto reply = ask(requestText(reading.action, reading.cmd, battery == 1 ? "1" : ""));
            if (!reply) return std::nullopt;
            snapshot.replies.push_back(
                {&reading, perBattery ? std::optional<int>(battery) : std::nullopt, *reply});
        }
    }
    return snapshot;
}

// Every step only appends, so families come in the order of these blocks and, within the gauges,
// of the reading table.
std::string metricsExposition(const std::optional<MetricsSnapshot>& snapshot) {
    std::string text;
    family(text, "up", "1 when the vorn-ulmar daemon answered, 0 when it did not.",
           {{std::nullopt, snapshot ? 1.0 : 0.0}});
    // Without a snapshot the text is only the up family with value 0.
    if (!snapshot) return text;

    std::string labels;
    for (const MetricReply& reply : snapshot->replies) {
        // Label rows with an empty reply are skipped; the rest join as name="value" separated by
        // commas.
        if (reply.reading->metric != Metric::Label || reply.reply.empty()) continue;
        labels += (labels.empty() ? "" : ",") + std::string(reply.reading->name) + "=\"" +
                  labelValue(reply.reply) + "\"";
    }
    text +=
        std::string("# HELP ") + kMetricPrefix + "info Identity of the machine and its software; always 1.\n";
    text += std::string("# TYPE ") + kMetricPrefix + "info gauge\n";
    // The info line is written even when no label answered, as info{} 1.
    text += std::string(kMetricPrefix) + "info{" + labels + "} 1\n";

    for (const Reading& reading : readingTable()) {
        if (reading.metric != Metric::Gauge) continue;
        std::vector<Sample> samples;
        for (const MetricReply& reply : snapshot->replies) {
            // Rows are compared by pointer, which works because snapshot replies point into this
            // same table.
            if (reply.reading != &reading) continue;
            // Replies that do not convert are dropped; kept values are scaled to the base unit,
            // e.g. "5200" mAh times 0.001 gives 5.2.
            if (auto value = quantity(reading.unit, reply.reply)) {
                samples.push_back({reply.battery, *value * metricScale(reading.unit)});
            }
        }
        family(text, reading.name, reading.help, samples);
    }

    for (const DerivedFamily& derived : kDerived) {
        std::vector<Sample> samples;
        // deriveBattery gets unscaled quantities (mAh and A), as its parameters expect.
        for (int battery = 0; battery < kBatteries; ++battery) {
            const BatteryDerived figures =
                deriveBattery(quantityOf(*snapshot, battery, cmdRemainingCapacity),
                              quantityOf(*snapshot, battery, cmdFullChargeCapacity),
                              quantityOf(*snapshot, battery, cmdDesignCapacity),
                              quantityOf(*snapshot, battery, cmdCurrent));
            if (auto value = derived.pick(figures)) samples.push_back({battery, *value});
        }
        family(text, derived.name, derived.help, samples);
    }
    return text;
}

// Walks the text one UTF-8 sequence at a time; the escape checks look only at the lead byte, so a
// multi-byte sequence is copied whole.
std::string labelValue(const std::string& text) {
    std::string escaped;
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8Length(text, i);
        if (length == 0) {
            // An invalid byte becomes one U+FFFD and the walk resumes at the next byte, so a
            // broken three-byte sequence can yield up to three replacements.
            escaped += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        const char c = text[i];
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped.append(text, i, length);
        i += length;
    }
    return escaped;
}

}  // namespace vornClient
