/*
 * Loads the raw SMBIOS structure table into an owned 65535-byte buffer, indexes every structure's
 * string set by type, and decides the product from it. InitSMBIOS fills the buffer, and ParseTable
 * walks it and stores pointers into it per type. The look-ups go through Recorded and CopySet,
 * which check the type, the index and the set length before anything is copied. CheckProduct tries
 * a 12-character Type 11 code name, then whole Type 11 model strings, then the Type 1 product
 * name.
 */
#include "sdk/smbios/CSMBIOSUefiUtility.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sdk/core/SystemPath.h"
#include "server/log/Log.h"
#include "server/log/OneLine.h"

namespace vornAPI {

namespace {

constexpr const char* kTablePath = "/sys/firmware/dmi/tables/DMI";
// A read that gives fewer than 8 bytes counts as no table at all.
constexpr int kMinimumTable = 8;
constexpr std::size_t kHeaderLength = 4;  // type, length, 16-bit handle
// At most 1023 bytes are copied into the 1024-byte buffer, so at least one zero byte always
// follows the copied set.
constexpr int kMaxSetLength = 1023;

struct CodeName {
    const char* code;
    vornPlatform platform;
};

// Firmware code names: the first six characters of a 12-character Type 11
// string that carries a ".V" version part.
constexpr CodeName kCodeNames[] = {
    {"BTOR0T", PlatformTork8},
    {"BARV0C", PlatformArvel},    {"BARV2N", PlatformArvel},
    {"BARV1Q", PlatformArvel3},   {"BARV12", PlatformArvel3},
    {"BQAL1B", PlatformKX101},    {"BKX11D", PlatformKX101},
    {"BKX118", PlatformKX116},
    {"BTOR1K", PlatformTork8B},
    {"BPLM1R", PlatformPLM1R},
    {"BKX121", PlatformKX121},    {"BKX12D", PlatformKX121},
    {"BARV22", PlatformArvel22},
    {"BPLM2M", PlatformPLM2M},
    {"BARV30", PlatformArvel30},
    {"BWS13H", PlatformWS13H},
    {"BFAR3N", PlatformFarsel3N},
    {"BARV3S", PlatformArvel3S},
};

// Whole Type 11 model strings, compared in this order.
constexpr CodeName kModelStrings[] = {
    {"VORN-Arvel-3Series", PlatformArvel3},
    {"VORN-KX-116", PlatformKX116},
    {"VORN-KX-101", PlatformKX101},
    {"VORN-Tork-8Series", PlatformTork8},
    {"VORN-Tork-8BSeries", PlatformTork8B},
};

// Linear search in table order: the first exact match wins, and InvalidProduct comes back when
// nothing matches.
template <std::size_t N>
vornPlatform Lookup(const CodeName (&table)[N], const std::string& key) {
    for (const auto& item : table) {
        if (key == item.code) return item.platform;
    }
    return InvalidProduct;
}

// Only a-z are changed, so digits, dots and non-ASCII bytes keep their value.
std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

CSMBIOSUefiUtility::CSMBIOSUefiUtility()
    : table(std::make_unique<std::uint8_t[]>(kTableCapacity)) {}

CSMBIOSUefiUtility::~CSMBIOSUefiUtility() = default;

bool CSMBIOSUefiUtility::InitSMBIOS() {
    // The read goes into a scratch buffer, so a short or failed read leaves the previous table and
    // length untouched.
    std::vector<std::uint8_t> buffer(kTableCapacity, 0);
    std::size_t count = 0;
    if (std::FILE* file = std::fopen(SystemPath(kTablePath).c_str(), "rbe")) {
        // fread may return fewer bytes than asked, so it is called again until the buffer is full
        // or it returns 0.
        while (count < buffer.size()) {
            const std::size_t got = std::fread(buffer.data() + count, 1, buffer.size() - count, file);
            if (got == 0) break;
            count += got;
        }
        std::fclose(file);
    }
    if (count < static_cast<std::size_t>(kMinimumTable)) {
        LOGD << "Error open SMBIOS table file";
        return false;
    }
    tableLength = static_cast<std::int32_t>(count);
    // The whole zero-initialised buffer is copied, so bytes past count read as 0 rather than old
    // data.
    std::memcpy(table.get(), buffer.data(), buffer.size());
    LOGD << "Pass open SMBIOS table file, count: " << count;
    return true;
}

void CSMBIOSUefiUtility::ClearIndex() {
    // Resetting every entry keeps a second ParseTable from leaving counts or pointers from an
    // earlier table.
    for (auto& entry : types) entry = TypeEntry{};
}

// The table is firmware input: every bound below is checked against the bytes
// actually read, and every step moves forward by at least one header, so a
// truncated or garbled table ends the walk instead of reading past its end.
void CSMBIOSUefiUtility::ParseTable() {
    ClearIndex();
    typeCount = kTypes;
    const std::uint8_t* data = table.get();
    // Clamping keeps the walk inside the owned buffer even if tableLength were out of range.
    const std::size_t length = static_cast<std::size_t>(std::clamp(tableLength, 0, kTableCapacity));
    std::size_t offset = 0;
    while (offset + kHeaderLength <= length) {
        const std::uint8_t type = data[offset];
        const std::size_t formatted = data[offset + 1];
        // A formatted area shorter than its own header means the table is
        // broken from here on; one running past the data is truncated.
        if (formatted < kHeaderLength || offset + formatted > length) break;
        const std::size_t setBegin = offset + formatted;
        // Example: a structure at offset 0 with formatted length 0x1B and strings "A\0\0" after it
        // gives setBegin 27, end 30 and set length 3; a structure with no strings has just "\0\0",
        // length 2.
        std::size_t end = length;  // an unterminated string set runs to the end of the data
        for (std::size_t i = setBegin; i + 1 < length; ++i) {
            if (data[i] == 0 && data[i + 1] == 0) {
                end = i + 2;
                break;
            }
        }
        TypeEntry& entry = types[type];
        // Structures beyond the 32nd of a type are not recorded, but offset still moves past them.
        if (entry.count < kPerType) {
            entry.setStart[entry.count] = data + setBegin;
            entry.setLength[entry.count] = static_cast<std::int32_t>(end - setBegin);
            entry.structStart[entry.count] = data + offset;
            ++entry.count;
            entry.present = 1;
            entry.structType = type;
        }
        // end is at least setBegin, which lies at least 4 bytes past offset, so each pass moves
        // forward.
        offset = end;
    }
}

const SMBIOS::TypeEntry* CSMBIOSUefiUtility::Recorded(int type, int index) const {
    if (type < 0 || type >= kTypes) return nullptr;
    const TypeEntry& entry = types[type];
    // A type that never appeared has present 0, so it is refused even though its structType is
    // also 0.
    if (entry.present == 0 || entry.structType != type) return nullptr;
    if (index < 0 || index >= entry.count) return nullptr;
    return &entry;
}

bool CSMBIOSUefiUtility::CopySet(int type, int index, char (&buffer)[1024]) const {
    const TypeEntry* entry = Recorded(type, index);
    if (entry == nullptr) return false;
    const int setLength = entry->setLength[index];
    if (setLength <= 0 || setLength > kMaxSetLength) return false;
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, entry->setStart[index], static_cast<std::size_t>(setLength));
    return true;
}

std::string CSMBIOSUefiUtility::GetFirstString(int type, int index) {
    return GetString(type, 1, index);
}

std::string CSMBIOSUefiUtility::GetString(int type, int stringNumber, int index) {
    char buffer[1024];
    if (!CopySet(type, index, buffer)) return {};
    // Any stringNumber below 2, including 0 or a negative value, gives the first string.
    if (stringNumber < 2) return std::string(buffer);
    // Safe to index directly because CopySet has already checked type and index.
    const int setLength = types[type].setLength[index];
    int count = 1;
    // Each NUL ends one string. Example: for the set "AB\0CD\0\0", number 2 stops at the NUL at
    // i=2 and returns "CD", and number 3 stops at i=5 and returns the empty text after it.
    for (int i = 0; i < setLength; ++i) {
        if (buffer[i] != 0) continue;
        ++count;
        // The buffer is larger than any accepted set, so the text ends in a NUL.
        if (count == stringNumber) return std::string(buffer + i + 1);
    }
    return {};
}

std::string CSMBIOSUefiUtility::GetFieldString(SMBIOSField field, int index) {
    const TypeEntry* entry = Recorded(field.type, index);
    if (entry == nullptr || field.offset < static_cast<int>(kHeaderLength)) return {};
    // The distance from the type byte to the string set is the structure's formatted length, so
    // only offsets inside it are read.
    const std::ptrdiff_t formatted = entry->setStart[index] - entry->structStart[index];
    if (field.offset >= formatted) return {};
    // The byte is unsigned, so the string number is 0 to 255.
    const int stringNumber = entry->structStart[index][field.offset];
    if (stringNumber == 0) return {};
    return GetString(field.type, stringNumber, index);
}

vornPlatform CSMBIOSUefiUtility::CheckProduct(std::string& name) {
    // Cleared first, so a text from an earlier call does not carry over to a product found by
    // another rule.
    codeName.clear();
    const std::string t11 = GetFirstString(11, 0);
    LOGD << "Read SMBIOS OEM string(Type 11):  " << (t11.empty() ? "(null)" : vornLog::oneLine(t11));

    // Example: "barv3s.v0123" has 12 characters and contains ".V" once upper-cased, so its first
    // six characters "BARV3S" give PlatformArvel3S.
    if (t11.size() == 12) {
        const std::string upper = UpperAscii(t11);
        if (upper.find(".V") != std::string::npos) {
            name = upper;
            codeName = upper;
            const vornPlatform platform = Lookup(kCodeNames, upper.substr(0, 6));
            LOGD << "Detect from Type 11 code name:  " << vornLog::oneLine(upper) << ", platform: " << static_cast<int>(platform);
            if (platform != InvalidProduct) return platform;
        }
    }

    if (!t11.empty()) {
        name = t11;
        // Whole, case-sensitive comparison against the untouched Type 11 text.
        const vornPlatform platform = Lookup(kModelStrings, t11);
        LOGD << "Detect from new Type 11 string: " << vornLog::oneLine(t11) << ", platform: " << static_cast<int>(platform);
        if (platform != InvalidProduct) return platform;
    }

    // Read through the product-name field: firmware that leaves the
    // manufacturer unset omits its string and shifts the positions.
    const std::string t1 = GetFieldString(SystemProductField, 0);
    // No usable Type 1 product name ends detection with InvalidProduct.
    if (t1.empty()) {
        name = "InvalidProduct";
        return InvalidProduct;
    }
    name = t1;
    // Any non-empty product name that matches neither rule below is taken as PlatformArvel3S.
    vornPlatform platform = PlatformArvel3S;
    // The exact "VORN-PW" test comes before the substring test; any other name that contains
    // "Arvel" anywhere maps to PlatformArvel.
    if (t1 == "VORN-PW") {
        platform = PlatformPW;
    } else if (t1.find("Arvel") != std::string::npos) {
        platform = PlatformArvel;
    }
    LOGD << "Detect from product name in Type 1 string2:  " << vornLog::oneLine(t1) << ", platform: " << static_cast<int>(platform);
    return platform;
}

}  // namespace vornAPI
