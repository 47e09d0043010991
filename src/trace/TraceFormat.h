#pragma once
// The fixed words of a trace file, shared by the tracer that writes it and
// the reader that turns it into a profile.

namespace vornTrace {

inline constexpr const char* kTraceEnvironment = "VORN_ULMAR_EC_TRACE";
inline constexpr const char* kFormatLine = "# vorn-ulmar ec-trace 1";
inline constexpr const char* kPlatformTag = "# platform ";
inline constexpr const char* kProductTag = "# product ";
inline constexpr const char* kSmbiosTag = "# smbios ";
inline constexpr const char* kDroppedTag = "# dropped ";
inline constexpr const char* kEndLine = "# end";

}  // namespace vornTrace
