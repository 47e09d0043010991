// Tables that firmware should never hand over but might: the reader keeps to
// the bytes it read, always finishes, and answers what the intact part holds.

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SmbiosTestSupport.h"

namespace {

using namespace smbiostest;
using vornAPI::CSMBIOSUefiUtility;

constexpr std::size_t kCapacity = CSMBIOSUefiUtility::kTableCapacity;

// A well-formed Type 0 structure: vendor, version, date.
Bytes biosStructure() {
    return rawStructure(0, {1, 2, 0x00, 0xf0, 3, 0}, stringSet({"Vendor", "V1.0", "01/02/2024"}));
}

Bytes oemStructure(const std::string& text, std::uint16_t handle = 1) {
    return rawStructure(11, {1}, stringSet({text}), handle);
}

// The answers every table below still owes about its intact start.
void expectIntactStart(CSMBIOSUefiUtility& reader) {
    EXPECT_EQ(reader.GetString(0, 1, 0), "Vendor");
    EXPECT_EQ(reader.GetString(0, 2, 0), "V1.0");
    EXPECT_EQ(reader.GetString(0, 3, 0), "01/02/2024");
}

struct BrokenTail {
    const char* label;
    Bytes tail;           // appended after the intact Type 0 structure
    std::string oemText;  // what GetFirstString(11, 0) still answers
};

std::ostream& operator<<(std::ostream& out, const BrokenTail& c) { return out << c.label; }

Bytes cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

std::vector<BrokenTail> brokenTails() {
    const Bytes oem = oemStructure("OEM-TEXT");
    return {
        {"one header byte", {11}, ""},
        {"three header bytes", {11, 5, 0}, ""},
        {"formatted area cut short", cut(rawStructure(1, Bytes(0x17, 1), ""), 12), ""},
        {"zero formatted length", {11, 0, 0, 0, 'Z', 0, 0}, ""},
        {"header without its formatted area", cut(oem, 4), ""},
        {"formatted length below the header", {11, 3, 0, 0, 'a', 0, 0}, ""},
        {"zero length then a valid structure",
         [&] { Bytes b{0, 0, 0, 0, 0, 0}; append(b, oem); return b; }(), ""},
        {"strings without any terminator", cut(oem, oem.size() - 2), "OEM-TEXT"},
        {"strings with one terminator", cut(oem, oem.size() - 1), "OEM-TEXT"},
        {"no string set at all", cut(oem, 5), ""},
    };
}

class MalformedTail : public ::testing::TestWithParam<BrokenTail> {};

TEST_P(MalformedTail, StartStaysReadable) {
    const BrokenTail& c = GetParam();
    Bytes table = biosStructure();
    append(table, c.tail);
    TableRoot root;
    auto reader = indexedReader(root, table);

    expectIntactStart(*reader);
    EXPECT_EQ(reader->GetFirstString(11, 0), c.oemText);
    EXPECT_EQ(reader->GetFirstString(1, 0), "");
    std::string name;
    EXPECT_EQ(reader->CheckProduct(name), vornAPI::InvalidProduct);
}

INSTANTIATE_TEST_SUITE_P(Shapes, MalformedTail, ::testing::ValuesIn(brokenTails()));

// A full-size table (the most the reader takes) of one repeated or random
// byte pattern: the walk must end and stay inside the table.
struct FullTable {
    const char* label;
    Bytes table;
    bool intactStart;
};

std::ostream& operator<<(std::ostream& out, const FullTable& c) { return out << c.label; }

Bytes filled(Bytes start, std::uint8_t fill, std::size_t size = kCapacity) {
    start.resize(size, fill);
    return start;
}

Bytes randomBytes(unsigned seed) {
    std::mt19937 engine(seed);
    Bytes bytes(kCapacity);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(engine());
    return bytes;
}

// Structures that chain to exactly the table's last byte, the last one
// without a terminator: the spot where a 16-bit offset wraps to 0.
Bytes chainToTheEnd() {
    Bytes table = biosStructure();
    while (table.size() + 300 < kCapacity) append(table, rawStructure(200, Bytes(20, 0x41), stringSet({"s"})));
    const std::size_t left = kCapacity - table.size();
    append(table, rawStructure(201, {}, std::string(left - 4, 'x')));
    return table;
}

std::vector<FullTable> fullTables() {
    return {
        {"all 0x00", Bytes(kCapacity, 0x00), false},
        {"all 0xff", Bytes(kCapacity, 0xff), false},
        {"header then no double NUL", filled(biosStructure(), 'A'), true},
        {"header then 0x04 bytes", filled(biosStructure(), 0x04), true},
        {"chain ends on the last byte", chainToTheEnd(), true},
        {"longer than the reader takes", filled(biosStructure(), 'B', kCapacity + 4096), true},
        {"random seed 1", randomBytes(1), false},
        {"random seed 2", randomBytes(2), false},
        {"random seed 3", randomBytes(3), false},
    };
}

class FullSizeTable : public ::testing::TestWithParam<FullTable> {};

TEST_P(FullSizeTable, WalkEndsAndLookupsStayInside) {
    const FullTable& c = GetParam();
    TableRoot root;
    auto reader = indexedReader(root, c.table);
    if (c.intactStart) expectIntactStart(*reader);

    // Every look-up over every type and recorded index must return without
    // leaving the table; the texts are bounded by the 1023-byte set limit.
    for (int type = 0; type < 256; ++type) {
        for (int index = 0; index < 33; ++index) {
            for (int number : {1, 2, 5, 200}) {
                EXPECT_LE(reader->GetString(type, number, index).size(), 1023u);
            }
            EXPECT_LE(reader->GetFieldString({type, 5}, index).size(), 1023u);
        }
    }
    std::string name;
    reader->CheckProduct(name);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FullSizeTable, ::testing::ValuesIn(fullTables()));

TEST(TableLimits, FortyStructuresOfOneTypeRecordTheFirstThirtyTwo) {
    Bytes table;
    for (int i = 0; i < 40; ++i) append(table, oemStructure("oem " + std::to_string(i), static_cast<std::uint16_t>(i)));
    append(table, biosStructure());
    TableRoot root;
    auto reader = indexedReader(root, table);

    for (int i = 0; i < 32; ++i) EXPECT_EQ(reader->GetFirstString(11, i), "oem " + std::to_string(i));
    for (int i : {32, 39, 40}) EXPECT_EQ(reader->GetFirstString(11, i), "") << i;
    expectIntactStart(*reader);  // structures after the overflow are still recorded
}

TEST(TableLimits, IndexingTwiceRecordsEachStructureOnce) {
    Bytes table = oemStructure("one");
    append(table, oemStructure("two", 2));
    TableRoot root;
    auto reader = indexedReader(root, table);
    reader->ParseTable();
    EXPECT_EQ(reader->GetFirstString(11, 1), "two");
    EXPECT_EQ(reader->GetFirstString(11, 2), "");
}

TEST(TableLimits, StringSetLongerThan1023BytesIsNotAnswered) {
    for (std::size_t text : {1020u, 1021u, 1100u}) {
        // set = text + NUL + NUL: 1022, 1023 and 1102 bytes
        TableRoot root;
        auto reader = indexedReader(root, oemStructure(std::string(text, 'q')));
        EXPECT_EQ(reader->GetFirstString(11, 0), text + 2 <= 1023 ? std::string(text, 'q') : "") << text;
    }
}

TEST(TableLimits, ReadsAtMost65535Bytes) {
    // A filler structure, then a Type 11 structure whose header ends two
    // bytes before the 65535th byte: only the first letter of its string is
    // taken, the rest of the file is never read.
    Bytes table = rawStructure(200, {}, std::string(kCapacity - 12, 'f') + std::string(2, '\0'));
    ASSERT_EQ(table.size(), kCapacity - 6);
    append(table, rawStructure(11, {1}, stringSet({"beyond"})));
    TableRoot root;
    auto reader = indexedReader(root, table);
    EXPECT_EQ(reader->GetFirstString(11, 0), "b");
}

}  // namespace
