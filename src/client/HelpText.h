#pragma once
#include <string>

namespace vornClient {

// Usage, options, and the command words by subject and verb.
std::string helpText(const std::string& programName);

}  // namespace vornClient
