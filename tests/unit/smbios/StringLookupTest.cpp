// String look-ups by position and through formatted-area fields, including
// every way a look-up can fall outside the recorded data.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SmbiosTestSupport.h"

namespace {

using namespace smbiostest;

// Type 1 with three strings; its version field (0x06) is unset and its
// serial field (0x07) names string 3; the formatted area ends after 0x07.
// A Type 2 names a string it does not hold; two Type 11 structures follow.
Bytes lookupTable() {
    Bytes table = rawStructure(1, {1, 2, 0, 3}, stringSet({"Maker", "Product", "Serial"}));
    append(table, rawStructure(2, {1, 9}, stringSet({"Board"}), 4));
    append(table, rawStructure(11, {2}, stringSet({"first", "second"}), 1));
    append(table, rawStructure(11, {1}, stringSet({"other"}), 2));
    append(table, rawStructure(127, {}, stringSet({}), 3));
    return table;
}

struct Lookup {
    int type;
    int stringNumber;
    int index;
    std::string expected;
};

class StringLookup : public ::testing::Test {
protected:
    void SetUp() override { reader = indexedReader(root, lookupTable()); }
    TableRoot root;
    std::unique_ptr<vornAPI::CSMBIOSUefiUtility> reader;
};

TEST_F(StringLookup, ByPosition) {
    const Lookup cases[] = {
        {1, 1, 0, "Maker"},  {1, 2, 0, "Product"}, {1, 3, 0, "Serial"},
        {1, 4, 0, ""},        // beyond the three strings
        {1, 0, 0, "Maker"},   {1, -3, 0, "Maker"},  // numbers below 2 give the first
        {11, 2, 0, "second"}, {11, 1, 1, "other"}, {11, 2, 1, ""},
        {11, 1, 2, ""},       {11, 1, -1, ""},      // index outside the recorded
        {3, 1, 0, ""},        // type not in the table
        {-1, 1, 0, ""},       {256, 1, 0, ""},      // not a type
        {127, 1, 0, ""},      // a structure without strings
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reader->GetString(c.type, c.stringNumber, c.index), c.expected)
            << "type " << c.type << " string " << c.stringNumber << " index " << c.index;
    }
    EXPECT_EQ(reader->GetFirstString(11, 1), "other");
    EXPECT_EQ(reader->GetFirstString(11, 2), "");
}

TEST_F(StringLookup, ThroughFields) {
    const struct {
        vornAPI::SMBIOSField field;
        std::string expected;
    } cases[] = {
        {{1, 4}, "Maker"},   {{1, 5}, "Product"},
        {{1, 6}, ""},        // field set to 0: no string
        {{1, 7}, "Serial"},  // string 3 even though it is the fourth field
        {{1, 8}, ""},        // past the formatted area (that byte is the first letter of a string)
        {{1, 1}, ""},        // inside the header, not a field
        {{2, 4}, "Board"},
        {{2, 5}, ""},        // names string 9 of a set of one
        {{3, 4}, ""},        // type not in the table
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reader->GetFieldString(c.field, 0), c.expected)
            << "type " << c.field.type << " offset " << c.field.offset;
    }
    EXPECT_EQ(reader->GetFieldString({1, 5}, 1), "") << "index outside the recorded";
}

}  // namespace
