// The jobs that do not touch the controller: SDK version, backlight file,
// SMBIOS identity texts and the facilities this system does not offer.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "SdkTestSupport.h"
#include "sdk/core/APIFunction.h"
#include "sdk/core/CAPIJobCheckData.h"
#include "sdk/core/CAPIJobLinuxWrite.h"
#include "sdk/core/CAPIJobUefiSMBIOS.h"
#include "sdk/core/CAPIJobUnsupported.h"
#include "sdk/smbios/CSMBIOSUefiUtility.h"

using namespace vornAPI;

namespace {

// Each job takes its command record by unique_ptr, so every job gets a fresh empty one; these
// tests judge a job only by its Run result and by what it leaves in the exchange.
std::unique_ptr<CAPICommandData> Record() { return std::make_unique<CAPICommandData>(); }

// The buffer starts as "old", so the string check after a true Run proves the job copied the
// version in; the second exchange reuses the buffer and expects a false Run with the message set.
TEST(CheckDataJob, AnswersOnlyTheSdkVersion) {
    char text[255] = "old";
    CAPIExchange version(GetSDKVersion);
    version.outText = text;
    EXPECT_TRUE(CAPIJobCheckData(Record(), &version).Run());
    EXPECT_STREQ(text, "USDK_L_3.19");

    CAPIExchange other(GetECVersion);
    other.outText = text;
    EXPECT_FALSE(CAPIJobCheckData(Record(), &other).Run());
    EXPECT_EQ(other.message, "function not matched");
}

// Every job here is built around an exchange for GetAdaptorStatus and must return false; six of
// them leave "function not supported", while the power-setting job fails with the message left
// empty.
TEST(NotOfferedJobs, FailInTheirFixedWay) {
    struct Case {
        // The factory receives the exchange, so each case builds its job around a fresh one; the
        // capture-less lambdas convert to this function pointer.
        std::unique_ptr<CAPIJobItem> (*make)(CAPIExchange*);
        const char* message;
    };
    const Case cases[] = {
        {[](CAPIExchange* e) -> std::unique_ptr<CAPIJobItem> { return std::make_unique<CAPIJobLinuxRead>(Record(), e); }, "function not supported"},
        {[](CAPIExchange* e) -> std::unique_ptr<CAPIJobItem> { return std::make_unique<CAPIJobPowerConsumption>(Record(), e); }, "function not supported"},
        {[](CAPIExchange* e) -> std::unique_ptr<CAPIJobItem> { return std::make_unique<CAPIJobWMIBattery>(Record(), e); }, "function not supported"},
        {[](CAPIExchange* e) -> std::unique_ptr<CAPIJobItem> { return std::make_unique<CAPIJobWMIRead>(Record(), e); }, "function not supported"},
        {[](CAPIExchange* e) -> std::unique_ptr<CAPIJobItem> { return std::make_unique<CAPIJobWMIWrite>(Record(), e); }, "function not supported"},
        {[](CAPIExchange* e) -> std::unique_ptr<CAPIJobItem> { return std::make_unique<CAPIJobWin32>(Record(), e); }, "function not supported"},
        {[](CAPIExchange* e) -> std::unique_ptr<CAPIJobItem> { return std::make_unique<CAPIJobPowerSetting>(Record(), e); }, ""},
    };
    for (const Case& c : cases) {
        CAPIExchange exchange(GetAdaptorStatus);
        EXPECT_FALSE(c.make(&exchange)->Run());
        EXPECT_EQ(exchange.message, c.message);
    }
}

class LinuxWriteJob : public ::testing::Test {
protected:
    // Built before each test body runs; it points the SDK's environment at its own root and starts
    // the backlight file at "50".
    sdktest::SimulatedMachine machine{sdktest::CodeNameSmbios("BTOR0T"), "{}"};

    // Runs one write job for func and value and returns its Run result; the message must stay
    // empty on success and on failure alike, so every test here also checks that the job reports
    // nothing.
    bool Write(std::uint32_t func, std::int64_t value) {
        CAPIExchange exchange(func);
        exchange.value = value;
        bool ok = CAPIJobLinuxWrite(Record(), &exchange).Run();
        EXPECT_EQ(exchange.message, "");
        return ok;
    }
};

// The value is written as an unsigned 64-bit decimal, so -1 becomes 2^64 − 1, the 20-digit text
// expected.
TEST_F(LinuxWriteJob, WritesTheLevelAsUnsignedDecimal) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {80, "80"}, {0, "0"}, {-1, "18446744073709551615"}, {255, "255"}};
    for (auto [level, text] : cases) {
        // The temporary stream truncates the file and closes at the end of the statement, so each
        // case starts from an empty file.
        std::ofstream(machine.BacklightPath(), std::ios::trunc);  // an emptied file
        EXPECT_TRUE(Write(SetBrightness, level));
        EXPECT_EQ(machine.ReadBacklight(), text);
    }
}

// A regular file in the attribute's place: a shorter number replaces the
// old one whole, no digits of it are left behind.
TEST_F(LinuxWriteJob, ShorterLevelLeavesNoOldDigits) {
    // Ten digits to start with: had the job written over them in place instead of replacing the
    // file, "100" would read back as "1007483647".
    std::ofstream(machine.BacklightPath(), std::ios::trunc) << "2147483647";
    for (const char* level : {"100", "7", "0"}) {
        EXPECT_TRUE(Write(SetBrightness, std::stoll(level)));
        EXPECT_EQ(machine.ReadBacklight(), level);
    }
}

// GetBrightness is not a write this job takes on, so it fails and the file keeps its initial "50";
// once the file is gone SetBrightness fails too, still with no message.
TEST_F(LinuxWriteJob, FailsSilentlyForOtherFunctionsAndMissingFile) {
    EXPECT_FALSE(Write(GetBrightness, 80));
    EXPECT_EQ(machine.ReadBacklight(), "50");
    machine.RemoveBacklight();
    EXPECT_FALSE(Write(SetBrightness, 80));
}

class SmbiosJob : public ::testing::Test {
protected:
    // Runs one SMBIOS job for func with the given reader and handle, then hands back the buffer;
    // "old" coming back means the job never wrote. The run result and the exchange status are
    // copied out only when their pointers are given.
    std::string Text(std::uint32_t func, CSMBIOSUefiUtility* reader, bool* ok = nullptr,
                     std::uint32_t* status = nullptr, std::uint64_t hInst = 1) {
        char text[255];
        std::strcpy(text, "old");
        CAPIExchange exchange(func);
        exchange.hInst = hInst;
        exchange.outText = text;
        bool result = CAPIJobUefiSMBIOS(Record(), &exchange, reader).Run();
        if (ok) *ok = result;
        if (status) *status = exchange.status;
        return text;
    }

    // The reader must be built while a SimulatedMachine is alive, since that machine's environment
    // leads the SDK to the table; InitSMBIOS has to succeed before ParseTable.
    std::unique_ptr<CSMBIOSUefiUtility> Read() {
        auto reader = std::make_unique<CSMBIOSUefiUtility>();
        EXPECT_TRUE(reader->InitSMBIOS());
        reader->ParseTable();
        return reader;
    }
};

TEST_F(SmbiosJob, IdentityTexts) {
    sdktest::SimulatedMachine machine(R"({
        "bios": {"vendor": "Vorn BIOS", "version": "R1.07", "date": "03/15/2021"},
        "system": {"manufacturer": "Vorn", "product": "Arvel Tab", "version": "A1", "serial": "SN9"},
        "board": {"manufacturer": "Vorn Board", "product": "MB-1", "version": "B2", "serial": "BSN7"}})",
                                      "{}");
    auto reader = Read();
    // Each function returns its own field of the description; GetECVersion is answered too, with
    // an empty text and a true result.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {GetBIOSVersion, "R1.07"},          {GetBIOSBuildDate, "03/15/2021"},
        {GetProductName, "Arvel Tab"},      {GetManufacturer, "Vorn"},
        {GetSerialNumber, "SN9"},           {GetBIOSVendor, "Vorn BIOS"},
        {GetSystemVersion, "A1"},           {GetBoardManufacturer, "Vorn Board"},
        {GetBoardProduct, "MB-1"},          {GetBoardVersion, "B2"},
        {GetBoardSerialNumber, "BSN7"},     {GetECVersion, ""},
    };
    for (auto [func, expected] : cases) {
        bool ok = false;
        EXPECT_EQ(Text(func, reader.get(), &ok), expected) << func;
        EXPECT_TRUE(ok) << func;
    }
    std::uint32_t status = 0;
    // GetPlatformName answers twice: the detected product's name as text and its platform number
    // in the exchange status, here PlatformArvel for "Arvel Tab".
    EXPECT_EQ(Text(GetPlatformName, reader.get(), nullptr, &status), "Arvel Tab");
    EXPECT_EQ(status, static_cast<std::uint32_t>(PlatformArvel));
}

TEST_F(SmbiosJob, UnsetStringsDoNotShiftTheOthers) {
    // Firmware leaves unset strings out; the later ones move up a position.
    sdktest::SimulatedMachine machine(R"({
        "bios": {"vendor": "", "version": "R2.00", "date": "01/02/2023"},
        "system": {"manufacturer": "", "product": "Arvel Tab", "version": "", "serial": "SN42"},
        "board": {"manufacturer": "", "product": "", "version": "", "serial": "BSN8"}})",
                                      "{}");
    auto reader = Read();
    // Each unset field must read "" and each set one its own text, so "SN42" must still come back
    // as the system serial although two of the three system strings before it are unset.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {GetBIOSVendor, ""},        {GetBIOSVersion, "R2.00"},   {GetBIOSBuildDate, "01/02/2023"},
        {GetManufacturer, ""},      {GetProductName, "Arvel Tab"}, {GetSystemVersion, ""},
        {GetSerialNumber, "SN42"},  {GetBoardProduct, ""},      {GetBoardSerialNumber, "BSN8"},
    };
    for (auto [func, expected] : cases) EXPECT_EQ(Text(func, reader.get()), expected) << func;
}

// The OEM string is "bkx118.V1.07"; detection maps it to PlatformKX116, and the BIOS version comes
// back as that string upper-cased, not as the bios version field "R1.07".
TEST_F(SmbiosJob, CodeNameStandsForTheBiosVersion) {
    sdktest::SimulatedMachine machine(sdktest::CodeNameSmbios("bkx118"), "{}");
    auto reader = Read();
    std::string name;
    EXPECT_EQ(reader->CheckProduct(name), PlatformKX116);
    EXPECT_EQ(Text(GetBIOSVersion, reader.get()), "BKX118.V1.07");
}

// Only a BIOS structure is described: detection gives InvalidProduct as both text and status, and
// the serial number, whose structure is absent, comes back empty with a true result.
TEST_F(SmbiosJob, UnknownProductAndMissingStructures) {
    sdktest::SimulatedMachine machine(R"({"bios": {"vendor": "V", "version": "1", "date": "d"}})", "{}");
    auto reader = Read();
    std::uint32_t status = 0;
    EXPECT_EQ(Text(GetPlatformName, reader.get(), nullptr, &status), "InvalidProduct");
    EXPECT_EQ(status, static_cast<std::uint32_t>(InvalidProduct));
    bool ok = false;
    EXPECT_EQ(Text(GetSerialNumber, reader.get(), &ok), "");
    EXPECT_TRUE(ok);
}

// With no reader, the version and platform-name requests fail and leave "old"; the serial number
// still succeeds with an empty text, but only with a nonzero handle, since handle 0 makes it fail
// untouched.
TEST_F(SmbiosJob, WithoutReaderOrHandle) {
    bool ok = true;
    EXPECT_EQ(Text(GetBIOSVersion, nullptr, &ok), "old");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Text(GetPlatformName, nullptr, &ok), "old");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Text(GetSerialNumber, nullptr, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Text(GetSerialNumber, nullptr, &ok, nullptr, 0), "old");
    EXPECT_FALSE(ok);
}

}  // namespace
