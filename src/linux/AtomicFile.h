#pragma once
#include <string>

namespace vornLinux {

// Replaces the file at path by text as one step: the text goes to a new file
// in the same directory, is flushed to disk, takes the old file's permission
// bits and owner and is renamed over the old one. On any failure the old file
// is left untouched and false is returned. A symbolic link is followed: its
// target is replaced, the link stays.
bool replaceFileContent(const std::string& path, const std::string& text);

}  // namespace vornLinux
