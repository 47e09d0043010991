/*
 * Builds and loads SMBIOS tables for the reader tests. ScratchDir owns a temporary directory that
 * is deleted with its contents on destruction. TableRoot wraps one and points VORN_ULMAR_ROOT at
 * it for its lifetime, and writeTable puts bytes at sys/firmware/dmi/tables/DMI under it. Tables
 * come from the smbios-table Python tool through generateTable, or are hand-built with
 * rawStructure, stringSet and append. indexedReader writes such bytes under a live TableRoot and
 * runs InitSMBIOS, then ParseTable, on a new reader.
 */
#include "SmbiosTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

namespace smbiostest {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "vorn-smbios-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place with a unique suffix and creates the
    // directory. That is why the pattern is a mutable std::string, not a path.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps the destructor from throwing; a removal that fails is silently
    // left behind.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

// Overwrites any earlier value. The destructor unsets the variable rather than restoring it, so
// with two live TableRoot objects, whichever dies first leaves the other without its root.
TableRoot::TableRoot() { ::setenv("VORN_ULMAR_ROOT", scratch_.dir().c_str(), 1); }

TableRoot::~TableRoot() { ::unsetenv("VORN_ULMAR_ROOT"); }

fs::path TableRoot::tablePath() const { return scratch_.dir() / "sys/firmware/dmi/tables/DMI"; }

void TableRoot::writeTable(const Bytes& table) const {
    fs::create_directories(tablePath().parent_path());
    // Truncation makes a second writeTable replace the file, not extend it.
    std::ofstream out(tablePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; an unopenable path yields an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes generateTable(const nlohmann::json& description) {
    // The scratch directory exists only for this call; the table is read out of it before it is
    // deleted.
    const ScratchDir scratch;
    const fs::path json = scratch.dir() / "description.json";
    const fs::path out = scratch.dir() / "table.DMI";
    std::ofstream(json) << description.dump();
    const std::string command = "/usr/bin/python3 '" VORN_SOURCE_DIR "/tools/smbios-table' '" +
                                json.string() + "' '" + out.string() + "'";
    const int status = std::system(command.c_str());
    // Any nonzero shell status counts as failure, and the empty table returned lets the caller
    // carry on and fail on its own checks.
    if (status != 0) {
        ADD_FAILURE() << "smbios-table failed (" << status << ") for " << description.dump();
        return {};
    }
    return readFile(out);
}

std::unique_ptr<vornAPI::CSMBIOSUefiUtility> indexedReader(const TableRoot& root, const Bytes& table) {
    root.writeTable(table);
    auto reader = std::make_unique<vornAPI::CSMBIOSUefiUtility>();
    // ParseTable runs only after InitSMBIOS accepts the table. A refused table still returns the
    // unparsed reader, so tests fail through expectations rather than a null pointer.
    if (reader->InitSMBIOS()) reader->ParseTable();
    else ADD_FAILURE() << "the reader refused a table of " << table.size() << " bytes";
    return reader;
}

Bytes rawStructure(std::uint8_t type, const Bytes& formatted, const std::string& strings,
                   std::uint16_t handle) {
    // The length byte covers header plus formatted area but not the strings, so formatted {1, 2,
    // 0, 3} gives length 8. The handle is stored little-endian, so 0x0104 becomes 0x04, 0x01.
    Bytes out{type, static_cast<std::uint8_t>(4 + formatted.size()),
              static_cast<std::uint8_t>(handle & 0xff), static_cast<std::uint8_t>(handle >> 8)};
    out.insert(out.end(), formatted.begin(), formatted.end());
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

std::string stringSet(const std::vector<std::string>& strings) {
    std::string set;
    // Each string gets its terminating NUL and the set gets one more: {"a", "b"} gives "a\0b\0\0".
    // An empty set becomes "\0\0", the form a structure without strings takes.
    for (const auto& s : strings) set += s + '\0';
    if (strings.empty()) set += '\0';
    return set + '\0';
}

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace smbiostest
