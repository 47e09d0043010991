#pragma once
// Helpers for the SMBIOS reader tests: a private system root holding the
// table file, the table generator tool, and a little raw-structure builder
// for tables the generator cannot (and should not) produce.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/smbios/CSMBIOSUefiUtility.h"

namespace smbiostest {

using Bytes = std::vector<std::uint8_t>;

// A temporary directory, removed with its content when the object dies.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// A scratch directory used as VORN_ULMAR_ROOT while the object lives.
class TableRoot {
public:
    TableRoot();
    ~TableRoot();
    TableRoot(const TableRoot&) = delete;
    TableRoot& operator=(const TableRoot&) = delete;

    std::filesystem::path tablePath() const;
    void writeTable(const Bytes& table) const;

private:
    ScratchDir scratch_;
};

// Runs tools/smbios-table on the description and returns the table it wrote.
Bytes generateTable(const nlohmann::json& description);

Bytes readFile(const std::filesystem::path& path);

// A reader that has read and indexed the table through the system root.
std::unique_ptr<vornAPI::CSMBIOSUefiUtility> indexedReader(const TableRoot& root, const Bytes& table);

// One raw structure: header (type, length = 4 + formatted size, handle),
// formatted area, then the string bytes exactly as given.
Bytes rawStructure(std::uint8_t type, const Bytes& formatted, const std::string& stringSet,
                   std::uint16_t handle = 0);

// The string-set bytes of the given strings with both closing NULs.
std::string stringSet(const std::vector<std::string>& strings);

void append(Bytes& to, const Bytes& more);

}  // namespace smbiostest
