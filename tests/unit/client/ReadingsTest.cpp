/*
 * Checks the client's conversion of daemon replies into numbers and display text, the scale that
 * turns those numbers into base units, and the battery figures derived from capacity and current.
 * It also covers the duration and number formatting helpers and checks that the reading table
 * agrees with the request catalogue. Each conversion case is one row of a table that a single loop
 * runs, so covering a new unit or an odd reply means adding a row.
 */
#include "client/Readings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "client/RequestCatalogue.h"

namespace vornClient {
namespace {

using namespace vornServer;

// One reply of a given unit. quantity is empty where the reply counts as unknown or carries no
// number, and shown is the exact text people see, which is kNotAvailable for unknown replies.
struct Case {
    Unit unit;
    const char* reply;
    std::optional<double> quantity;
    const char* shown;
};

// Replies as the daemon gives them, their quantity and how people see them.
const Case kCases[] = {
    {Unit::Percent, "87", 87, "87 %"},
    {Unit::Percent, "97.00", 97, "97 %"},
    {Unit::Percent, "87.50", 87.5, "87.5 %"},
    {Unit::Percent, "0", 0, "0 %"},
    {Unit::Percent, "-1.00", std::nullopt, kNotAvailable},  // disk life unknown
    {Unit::Percent, "-1", std::nullopt, kNotAvailable},     // no wireless signal
    {Unit::Percent, "", std::nullopt, kNotAvailable},
    {Unit::MilliampereHours, "5200", 5200, "5200 mAh"},
    {Unit::MilliampereHours, "x", std::nullopt, kNotAvailable},
    {Unit::Millivolts, "16420", 16.42, "16.42 V"},
    {Unit::Millivolts, "16425", 16.425, "16.43 V"},
    {Unit::Millivolts, "", std::nullopt, kNotAvailable},
    {Unit::Volts, "19.25", 19.25, "19.25 V"},
    {Unit::Volts, "12", 12, "12.00 V"},
    {Unit::Milliamperes, "-850", -0.85, "-0.850 A"},  // discharging
    {Unit::Milliamperes, "500", 0.5, "+0.500 A"},     // charging
    {Unit::Milliamperes, "0", 0, "0.000 A"},
    {Unit::Milliamperes, "-32768", -32.768, "-32.768 A"},
    {Unit::Milliamperes, "", std::nullopt, kNotAvailable},
    {Unit::DeciKelvin, "3006", 27.45, "27.5 °C"},
    {Unit::DeciKelvin, "2731", -0.05, "-0.1 °C"},
    {Unit::DeciKelvin, "2732", 0.05, "0.1 °C"},
    {Unit::DeciKelvin, "2500", -23.15, "-23.2 °C"},
    {Unit::DeciKelvin, "0", -273.15, "-273.2 °C"},
    {Unit::DeciKelvin, "", std::nullopt, kNotAvailable},
    {Unit::Count, "57", 57, "57"},
    {Unit::Count, "57 ", std::nullopt, kNotAvailable},
    {Unit::BytesPerSecond, "40960", 40960, "40960 B/s"},
    {Unit::OnOff, "On", 1, "on"},
    {Unit::OnOff, "Off", 0, "off"},
    {Unit::OnOff, "on", std::nullopt, kNotAvailable},
    {Unit::OnOff, "", std::nullopt, kNotAvailable},
    {Unit::Adaptor, "Plugin", 1, "plugged in"},
    {Unit::Adaptor, "Plugout", 0, "unplugged"},
    {Unit::Adaptor, "", std::nullopt, kNotAvailable},
    {Unit::BatteryStatus, "Charging", 1, "charging"},
    {Unit::BatteryStatus, "Discharging", 1, "discharging"},
    {Unit::BatteryStatus, "Plugout", 0, "no battery"},
    {Unit::BatteryStatus, "", std::nullopt, kNotAvailable},
    {Unit::Protection, "ok", 0, "ok"},
    {Unit::Protection, "damaged", 1, "damaged"},
    {Unit::Protection, "", std::nullopt, kNotAvailable},
    {Unit::Text, "A3S24031500127", std::nullopt, "A3S24031500127"},
    {Unit::Text, "", std::nullopt, kNotAvailable},
};

// The rows show the rules conversion keeps. Parsing is strict, so "57 " with a trailing space and
// the lowercase "on" are rejected, and a negative percent means unknown. Millivolts and
// milliamperes become volts and amperes. Deci-kelvin becomes °C as reply / 10 − 273.15, so 3006
// gives 300.6 − 273.15 = 27.45, shown to one place as 27.5. Currents get a "+" only when above
// zero.
TEST(Readings, ConvertEachReplyToItsQuantityAndForPeople) {
    for (const Case& c : kCases) {
        // Every row runs inside this one test, so the trace is what tells a failure which reply
        // and unit broke.
        SCOPED_TRACE(std::string("reply \"") + c.reply + "\" of unit " + std::to_string(int(c.unit)));
        auto value = quantity(c.unit, c.reply);
        // ASSERT rather than EXPECT, so a presence mismatch ends the test before the dereferences
        // below touch an empty optional.
        ASSERT_EQ(value.has_value(), c.quantity.has_value());
        if (value) {
            // A tolerance is needed because values such as 16425 / 1000 have no exact binary form.
            EXPECT_NEAR(*value, *c.quantity, 1e-9);
        }
        EXPECT_EQ(forPeople(c.unit, c.reply), c.shown);
    }
}

// metricScale multiplies a quantity into its base unit: percent by 0.01 (87 to 0.87) and mAh by
// 0.001 (5200 to 5.2). Millivolts and deci-kelvin are already volts and °C after quantity, so
// their scale leaves 16.42 and 27.45 as they are.
TEST(Readings, MetricScaleGivesBaseUnits) {
    EXPECT_DOUBLE_EQ(*quantity(Unit::Percent, "87") * metricScale(Unit::Percent), 0.87);
    EXPECT_DOUBLE_EQ(*quantity(Unit::MilliampereHours, "5200") * metricScale(Unit::MilliampereHours), 5.2);
    EXPECT_DOUBLE_EQ(*quantity(Unit::Millivolts, "16420") * metricScale(Unit::Millivolts), 16.42);
    EXPECT_DOUBLE_EQ(*quantity(Unit::DeciKelvin, "3006") * metricScale(Unit::DeciKelvin), 27.45);
}

// Capacities are in mAh and current is in amperes, negative while discharging; an expected output
// is empty where it cannot be derived.
struct DerivedCase {
    const char* name;
    std::optional<double> remaining, full, design, current;
    std::optional<double> health, toEmpty, toFull;
};

// Health is full / design × 100, so 5010 / 5200 × 100 ≈ 96.35. Time to empty is remaining /
// |current in mA| × 3600, so 4360 / 850 × 3600 ≈ 18466 s. Time to full is (full − remaining) /
// current × 3600, so 2380 / 500 × 3600 = 17136 s, and it is 0 once remaining exceeds full. A zero
// design leaves health empty while times still come out, and a zero or unknown current gives no
// times.
const DerivedCase kDerived[] = {
    {"discharging", 4360, 5010, 5200, -0.85, 5010.0 / 52, 4360.0 / 850 * 3600, std::nullopt},
    {"charging", 2630, 5010, 5200, 0.5, 5010.0 / 52, std::nullopt, (5010.0 - 2630) / 500 * 3600},
    {"zero current", 4360, 5010, 5200, 0.0, 5010.0 / 52, std::nullopt, std::nullopt},
    {"current unknown", 4360, 5010, 5200, std::nullopt, 5010.0 / 52, std::nullopt, std::nullopt},
    {"charging, full unknown", 2630, std::nullopt, 5200, 0.5, std::nullopt, std::nullopt, std::nullopt},
    {"charging above full", 5100, 5010, 5200, 0.2, 5010.0 / 52, std::nullopt, 0},
    {"remaining unknown", std::nullopt, 5010, 5200, -0.85, 5010.0 / 52, std::nullopt, std::nullopt},
    {"design zero", 4360, 5010, 0, -0.85, std::nullopt, 4360.0 / 850 * 3600, std::nullopt},
    {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
     std::nullopt},
};

// Both optionals must be empty, or both present and within 1e-6, which leaves room for second
// counts near 1e4 that come out of a division.
void expectNear(std::optional<double> got, std::optional<double> want, const char* what) {
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (got) {
        EXPECT_NEAR(*got, *want, 1e-6) << what;
    }
}

// The three outputs are checked separately, so one wrong figure does not hide the others.
TEST(Readings, BatteryHealthAndTimesFollowFromCapacityAndCurrent) {
    for (const DerivedCase& c : kDerived) {
        SCOPED_TRACE(c.name);
        auto derived = deriveBattery(c.remaining, c.full, c.design, c.current);
        expectNear(derived.healthPercent, c.health, "health");
        expectNear(derived.secondsToEmpty, c.toEmpty, "to empty");
        expectNear(derived.secondsToFull, c.toFull, "to full");
    }
}

TEST(Readings, DurationsAndNumbersForPeople) {
    EXPECT_EQ(duration(9300), "2 h 35 min");
    EXPECT_EQ(duration(4360.0 / 850 * 3600), "5 h 8 min");
    EXPECT_EQ(duration(35 * 60 + 29), "35 min");
    EXPECT_EQ(duration(3600), "1 h 0 min");
    EXPECT_EQ(duration(0), "0 min");
    EXPECT_EQ(fixed(27.45, 1), "27.5");
    EXPECT_EQ(fixed(-27.45, 1), "-27.5");
    EXPECT_EQ(fixed(96.3461, 1), "96.3");
    EXPECT_EQ(fixed(-0.004, 2), "0.00");
    EXPECT_EQ(fixed(5, 0), "5");
    EXPECT_EQ(shortest(16.42), "16.42");
    EXPECT_EQ(shortest(5200), "5200");
}

// Entries outside every status group never appear in status, so they need no reading.
TEST(Readings, EveryStatusWordHasOneReadingAndNamesAreUnique) {
    for (const CatalogueEntry& entry : requestCatalogue()) {
        if (entry.group == StatusGroup::None) continue;
        EXPECT_NE(findReading(entry.action, entry.cmd), nullptr) << commandWord(entry.cmd);
    }
    std::set<std::string> names;
    std::set<std::pair<int, std::string>> keys;
    for (const Reading& reading : readingTable()) {
        // The (action, key) pair identifies a reading, so each pair may appear only once.
        EXPECT_TRUE(keys.insert({reading.action, reading.key}).second) << reading.key;
        // Readings that are not exported as metrics may share names; exported ones need unique
        // names, and gauges must also carry help text and keep "_total" out of their names.
        if (reading.metric == Metric::None) continue;
        EXPECT_TRUE(names.insert(reading.name).second) << reading.name;
        if (reading.metric == Metric::Gauge) {
            EXPECT_STRNE(reading.help, "") << reading.name;
            EXPECT_EQ(std::string(reading.name).find("_total"), std::string::npos) << "gauges only";
        }
    }
}

}  // namespace
}  // namespace vornClient
