#pragma once
#include <string>
#include <string_view>

namespace vornLog {

// Text that came from outside the process (a request, a file, a command's
// output, a profile) shown as one line: control characters are escaped as
// JSON would write them ("\n", "\r", "\t", "\u001b", "\u007f"), so such text
// can never start a forged record of its own.
std::string oneLine(std::string_view text);

}  // namespace vornLog
