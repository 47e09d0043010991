#pragma once
#include <string>

namespace vornAPI {

// Resolves a fixed system path ("/proc/stat", "/sys/firmware/dmi/tables/DMI",
// "/etc/vorn-ulmar.conf", ...). When the environment variable VORN_ULMAR_ROOT
// names a directory, the path is taken below it; otherwise it is used as
// written. Tests and simulated products hand the daemon its system files this
// way. Paths given by the user (command line) never go through here.
std::string SystemPath(const std::string& path);

}  // namespace vornAPI
