#pragma once
#include <string>

namespace vornClient {

// The file node_exporter's textfile collector reads from the directory.
inline constexpr const char* kTextfileName = "vorn_ulmar.prom";

// Writes `text` to directory/vorn_ulmar.prom so that a reader sees either
// the old file or the whole new one: a temporary file in the same directory
// (a name the collector ignores), flushed to disk, readable by everyone,
// then renamed over the old one. Returns "" or what went wrong.
std::string writeTextfile(const std::string& directory, const std::string& text);

}  // namespace vornClient
