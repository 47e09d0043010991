#pragma once
// `ulmarctl metrics`: this machine's hardware figures in the Prometheus text
// exposition format, for node_exporter's textfile collector.

#include <optional>
#include <string>
#include <vector>

#include "client/Readings.h"
#include "client/StatusReport.h"

namespace vornClient {

struct MetricReply {
    const Reading* reading;
    std::optional<int> battery;  // for battery words
    std::string reply;
};

struct MetricsSnapshot {
    std::vector<MetricReply> replies;
};

// Asks every word of the reading table that has a metric, battery words for
// both batteries. Nothing as soon as one request is not answered.
std::optional<MetricsSnapshot> collectMetrics(const Ask& ask);

// The exposition: vorn_ulmar_up (0 without a snapshot), the info metric and
// one gauge family per figure the machine has, with HELP and TYPE. A figure
// the machine does not have (empty reply, unknown value) is left out.
std::string metricsExposition(const std::optional<MetricsSnapshot>& snapshot);

// A label value as the exposition format writes it: backslash, double quote
// and line feed escaped, bytes that are not UTF-8 replaced by U+FFFD.
std::string labelValue(const std::string& text);

}  // namespace vornClient
