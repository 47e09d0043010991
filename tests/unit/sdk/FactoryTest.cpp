// Which jobs the factories build for a call, with which command records.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "sdk/core/APIFunction.h"
#include "sdk/core/CAPIFactoryLinux.h"
#include "sdk/core/CAPIFactoryOther.h"
#include "sdk/core/CAPIFactoryWMI.h"
#include "sdk/core/CAPIFactoryWinIO.h"
#include "sdk/core/CAPIJobCheckData.h"
#include "sdk/core/CAPIJobLinuxWrite.h"
#include "sdk/core/CAPIJobUefiSMBIOS.h"
#include "sdk/core/CAPIJobUnsupported.h"
#include "sdk/core/ECCommandTable.h"
#include "sdk/ec/CAPIJobWinIOBattery.h"
#include "sdk/ec/CAPIJobWinIODriver.h"
#include "sdk/ec/CAPIJobWinIOECRead.h"
#include "sdk/ec/CAPIJobWinIOECWrite.h"

using namespace vornAPI;

namespace {

// Returns the command record of the pack's job `i` as an EC record. `at` throws if `i` is past the
// last job. `dynamic_cast` gives null when the record is of another class, so callers that
// dereference the result rely on the job carrying an EC record.
CAPIECCommandData* ECRecord(const CAPIJobPack& pack, std::size_t i) {
    return dynamic_cast<CAPIECCommandData*>(pack.jobs.at(i)->CommandData());
}

// With operation kind 4, SetTouch builds two write jobs on platforms 12 and 27 but one on 14 and
// 26, and SetReadingLight builds two on 25 but one on 19. BackLight and Speaker always build one.
// When a second job appears, it is a fixed extra write that does not depend on the called
// function.
TEST(WinIOFactory, TouchAndReadingLightGetTheExtraWriteOnSomeProducts) {
    struct Case {
        std::uint32_t func;
        std::uint32_t plat;
        std::size_t jobs;
    };
    // Each row gives a function, a platform and the job count expected from the factory.
    const Case cases[] = {{SetTouch, 12, 2},        {SetTouch, 14, 1},        {SetTouch, 27, 2},
                          {SetTouch, 26, 1},        {SetReadingLight, 25, 2}, {SetReadingLight, 19, 1},
                          {SetBackLight, 12, 1},    {SetSpeaker, 13, 1}};
    for (const Case& c : cases) {
        // A fresh factory and pack per row, so jobs from an earlier row can't be counted in this
        // one.
        CAPIFactoryWinIO factory;
        CAPIExchange exchange(c.func);
        CAPIFeatureItem item(c.plat, 4);
        CAPIJobPack pack;
        factory.Build(&pack, c.func, &exchange, &item);
        ASSERT_EQ(pack.jobs.size(), c.jobs) << c.func << " on " << c.plat;
        // The extra job is the same EC write class as the first, not a separate kind.
        for (const auto& job : pack.jobs) {
            EXPECT_NE(dynamic_cast<CAPIJobWinIOECWrite*>(job.get()), nullptr);
        }
        // The first record always carries the called function; only the second one is the fixed
        // extra.
        EXPECT_EQ(ECRecord(pack, 0)->func, c.func);
        if (c.jobs == 2) {
            const CAPIECCommandData* extra = ECRecord(pack, 1);
            // The extra record names function 3 with command 0xE3/0x01 on register 0x13, whatever
            // function was called.
            EXPECT_EQ(extra->func, 3u);
            EXPECT_EQ(extra->command, 0xE3);
            EXPECT_EQ(extra->subCommand, 0x01);
            EXPECT_EQ(extra->dataIndex, 0x13);
        }
    }
}

// The feature item's operation kind alone picks the job class on one platform. Kinds 5 and 6 both
// give the battery job, one for a read and one for a set function.
TEST(WinIOFactory, JobClassByOperationKind) {
    struct Case {
        std::uint32_t op;
        std::uint32_t func;
        const std::type_info& job;
    };
    const Case cases[] = {
        {2, DriverOpen, typeid(CAPIJobWinIODriver)},
        {3, GetTouch, typeid(CAPIJobWinIOECRead)},
        {4, SetTouch, typeid(CAPIJobWinIOECWrite)},
        {5, GetBatteryVoltage, typeid(CAPIJobWinIOBattery)},
        {6, SetBatteryShipMode, typeid(CAPIJobWinIOBattery)},
    };
    for (const Case& c : cases) {
        CAPIFactoryWinIO factory;
        CAPIExchange exchange(c.func);
        // The platform is held at PlatformPW so that only the operation kind varies between rows.
        CAPIFeatureItem item(PlatformPW, c.op);
        CAPIJobPack pack;
        factory.Build(&pack, c.func, &exchange, &item);
        ASSERT_EQ(pack.jobs.size(), 1u) << c.op;
        // `typeid` on the dereferenced job gives its dynamic class, so a subclass of the expected
        // job would not match.
        EXPECT_EQ(typeid(*pack.jobs[0]), c.job) << c.op;
        // Each built job must also report itself valid, meaning its record was filled for this
        // function.
        EXPECT_TRUE(pack.jobs[0]->IsValid()) << c.op;
    }
    // Kind 7 is not one of the WinIO kinds above, so Build adds no job rather than failing.
    CAPIFactoryWinIO factory;
    CAPIExchange exchange(GetTouch);
    CAPIFeatureItem other(PlatformArvel30, 7);
    CAPIJobPack pack;
    factory.Build(&pack, GetTouch, &exchange, &other);
    EXPECT_TRUE(pack.jobs.empty());
}

// `BuildBatteryCommand` picks the command from platform and battery index. For example, platform
// 17 gives 0xB2 for index 0 and 0xB1 for index 1, while 19 gives 0xD1 and 0xB2. Indexes past 1
// still yield a record, with command 0x00. The other fields are the same on every row.
TEST(BatteryRule, CommandByPlatformAndIndex) {
    struct Case {
        std::uint32_t plat;
        std::uint32_t index;
        std::uint8_t command;
    };
    const Case cases[] = {{17, 0, 0xB2}, {17, 1, 0xB1}, {17, 2, 0x00}, {19, 0, 0xD1},
                          {19, 1, 0xB2}, {19, 2, 0x00}, {13, 0, 0xB1}, {13, 1, 0xB2},
                          {27, 7, 0x00}};
    for (const Case& c : cases) {
        CAPIExchange exchange(GetBatteryPresent);
        exchange.index = c.index;
        CAPIFeatureItem item(c.plat, 5);
        // The record is checked non-null even for index 2 and 7; only its command byte shows the
        // index was out of range.
        auto record = BuildBatteryCommand(GetBatteryPresent, &exchange, &item);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->command, c.command) << c.plat << "/" << c.index;
        EXPECT_EQ(record->subCommand, 0x00);
        EXPECT_EQ(record->dataIndex, 0x14);
        EXPECT_EQ(record->readMask, 0x01);
        EXPECT_EQ(record->plat, c.plat);
        EXPECT_EQ(record->func, static_cast<std::uint32_t>(GetBatteryPresent));
    }
}

TEST(ECCommands, PlatformAndCallDependentValues) {
    // Adaptor state: the first battery's command of the platform.
    const std::pair<std::uint32_t, std::uint8_t> adaptor[] = {{17, 0xB2}, {19, 0xD1}, {13, 0xB1}};
    for (auto [plat, command] : adaptor) {
        CAPIExchange exchange(GetAdaptorStatus);
        // In the battery rule, index 1 on platform 17 would give 0xB1, so getting 0xB2 here shows
        // the adaptor row ignores the index.
        exchange.index = 1;  // not used by this row
        CAPIFeatureItem item(plat, 3);
        EXPECT_EQ(BuildECCommand(GetAdaptorStatus, &exchange, &item)->command, command) << plat;
    }

    CAPIExchange brightness(SetBrightness);
    brightness.value = 100;
    CAPIFeatureItem arvel(PlatformArvel, 4);
    // The written value is derived from the caller's value rather than copied: 100 requested on
    // Arvel becomes 250 in the record.
    EXPECT_EQ(BuildECCommand(SetBrightness, &brightness, &arvel)->dataValue, 250u);

    CAPIExchange led(SetFarselLedMode);
    led.byteValue2 = 3;
    // The same LED request gets sub-command 0x01 on WS13H and 0x02 on Farsel3N. The byte from
    // `byteValue2` (3) becomes the data value.
    CAPIFeatureItem ws13h(PlatformWS13H, 4);
    CAPIFeatureItem farsel(PlatformFarsel3N, 4);
    auto onWS13H = BuildECCommand(SetFarselLedMode, &led, &ws13h);
    auto onFarsel = BuildECCommand(SetFarselLedMode, &led, &farsel);
    EXPECT_EQ(onWS13H->subCommand, 0x01);
    EXPECT_EQ(onFarsel->subCommand, 0x02);
    EXPECT_EQ(onFarsel->command, 0xEA);
    EXPECT_EQ(onFarsel->dataValue, 3u);

    // Call2001 spreads three caller bytes over three consecutive registers: 7, 8 and 9 land in
    // 0x14, 0x15 and 0x16.
    CAPIExchange triple(Call2001);
    triple.setBytes[0] = 7;
    triple.setBytes[1] = 8;
    triple.setBytes[2] = 9;
    CAPIFeatureItem kx116(PlatformKX116, 4);
    auto record = BuildECCommand(Call2001, &triple, &kx116);
    EXPECT_EQ(record->dataIndex, 0x14);
    EXPECT_EQ(record->dataValue, 7u);
    EXPECT_EQ(record->dataIndex2, 0x15);
    EXPECT_EQ(record->dataValue2, 8u);
    EXPECT_EQ(record->dataIndex3, 0x16);
    EXPECT_EQ(record->dataValue3, 9u);

    // The exchange is left at its defaults, yet the data value is the fixed confirmation word. The
    // record does not take it from the caller.
    CAPIExchange ship(SetBatteryShipMode);
    CAPIFeatureItem farselShip(PlatformFarsel3N, 6);
    auto shipRecord = BuildBatteryCommand(SetBatteryShipMode, &ship, &farselShip);
    EXPECT_EQ(shipRecord->dataValue, kShipModeConfirmationWord);
    EXPECT_EQ(shipRecord->subCommand, 0x63);
    EXPECT_EQ(shipRecord->command, 0xB1);
}

// Rows on KX121 checked against the table's fields. Read rows carry a `readMask` and zero
// set/clear masks. Set rows carry a zero `readMask` and a `clearMask` with the `setMask` bit
// cleared, e.g. 0x40 with 0xBF.
TEST(ECCommands, RowsAgainstTheCommandTable) {
    struct Case {
        std::uint32_t func;
        std::uint8_t command, subCommand, dataIndex, readMask, setMask, clearMask;
    };
    const Case cases[] = {
        {Call4, 0xA2, 0x01, 0x14, 0, 0x40, 0xBF},   {GetTouch, 0xA2, 0x01, 0x16, 0x80, 0, 0},
        {Call22, 0xBF, 0x02, 0x14, 0, 0x02, 0xFD},  {GetECVersion, 0xA1, 0x02, 0x00, 0, 0, 0},
        {Call2019, 0xC2, 0x00, 0x13, 0x80, 0, 0},   {Call4073, 0xFA, 0x01, 0x14, 0, 0x02, 0xF9},
        {GetPowerSupplyVout, 0xB3, 0x02, 0x15, 0, 0, 0}, {GetDeviceType, 0xDF, 0x01, 0x14, 1, 0, 0},
    };
    for (const Case& c : cases) {
        CAPIExchange exchange(c.func);
        CAPIFeatureItem item(PlatformKX121, 3);
        auto record = BuildECCommand(c.func, &exchange, &item);
        ASSERT_NE(record, nullptr) << c.func;
        EXPECT_EQ(record->command, c.command) << c.func;
        EXPECT_EQ(record->subCommand, c.subCommand) << c.func;
        EXPECT_EQ(record->dataIndex, c.dataIndex) << c.func;
        EXPECT_EQ(record->readMask, c.readMask) << c.func;
        EXPECT_EQ(record->setMask, c.setMask) << c.func;
        EXPECT_EQ(record->clearMask, c.clearMask) << c.func;
    }
    // Unlisted functions, and rows of the other builder, give no record.
    CAPIExchange exchange(Call2027);
    CAPIFeatureItem item(PlatformKX121, 4);
    EXPECT_EQ(BuildECCommand(Call2027, &exchange, &item), nullptr);
    EXPECT_EQ(BuildECCommand(GetBatteryVoltage, &exchange, &item), nullptr);
    EXPECT_EQ(BuildBatteryCommand(GetTouch, &exchange, &item), nullptr);
}

// The operation kinds each of the WMI, Other and Linux factories turns into a job. A kind it does
// not handle leaves the pack empty.
TEST(OtherFactories, JobClassByOperationKind) {
    struct Case {
        int factory;  // 3 WMI, 4 Other, 5 Linux
        std::uint32_t op;
        const std::type_info* job;  // null: no job
    };
    const Case cases[] = {
        {3, 7, &typeid(CAPIJobWMIRead)},      {3, 8, &typeid(CAPIJobWMIWrite)},
        {3, 11, &typeid(CAPIJobUefiSMBIOS)},  {3, 14, &typeid(CAPIJobWMIBattery)},
        {3, 13, nullptr},                     {4, 10, &typeid(CAPIJobWin32)},
        {4, 12, &typeid(CAPIJobPowerSetting)}, {4, 13, &typeid(CAPIJobCheckData)},
        {4, 15, &typeid(CAPIJobPowerConsumption)}, {4, 5, nullptr},
        {5, 16, &typeid(CAPIJobLinuxRead)},   {5, 17, &typeid(CAPIJobLinuxWrite)},
        {5, 3, nullptr},
    };
    for (const Case& c : cases) {
        // Only codes 3, 4 and 5 create a factory, and every row uses one of them.
        std::unique_ptr<CAPIFactory> factory;
        if (c.factory == 3) factory = std::make_unique<CAPIFactoryWMI>();
        if (c.factory == 4) factory = std::make_unique<CAPIFactoryOther>();
        if (c.factory == 5) factory = std::make_unique<CAPIFactoryLinux>();
        CAPIExchange exchange(GetBatteryRemainPercent);
        CAPIFeatureItem item(PlatformKX101, c.op);
        CAPIJobPack pack;
        factory->Build(&pack, GetBatteryRemainPercent, &exchange, &item);
        if (c.job == nullptr) {
            EXPECT_TRUE(pack.jobs.empty()) << c.factory << "/" << c.op;
            // An empty pack runs to NotInitialized, not Success, so a call with no job is reported
            // as not done.
            EXPECT_EQ(pack.Run(), NotInitialized);
        } else {
            ASSERT_EQ(pack.jobs.size(), 1u) << c.factory << "/" << c.op;
            EXPECT_EQ(typeid(*pack.jobs[0]), *c.job) << c.factory << "/" << c.op;
        }
    }
}

// WMI battery jobs carry the WMI method name as a text record. GetBatterySerialNumber gets an
// empty name but still a record.
TEST(WMIFactory, BatteryJobCarriesTheMethodName) {
    const std::pair<std::uint32_t, const char*> methods[] = {
        {GetBatteryPresent, "GetBatStatus"}, {GetBatteryRemainPercent, "GetBatRemainPercent"},
        {GetBatteryDesignVoltage, "GetBatDesignVol"}, {GetBatterySerialNumber, ""}};
    for (auto [func, name] : methods) {
        CAPIFactoryWMI factory;
        CAPIExchange exchange(func);
        CAPIFeatureItem item(PlatformKX101, 14);
        CAPIJobPack pack;
        factory.Build(&pack, func, &exchange, &item);
        // `at(0)` throws if Build added no job, so this also checks that one job was built.
        auto* record = dynamic_cast<CAPITextCommandData*>(pack.jobs.at(0)->CommandData());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->text, name);
        EXPECT_EQ(record->func, func);
        EXPECT_EQ(record->plat, static_cast<std::uint32_t>(PlatformKX101));
        // The record points at the factory's own WMI object, shared by every job that factory
        // builds.
        EXPECT_EQ(record->wmi, factory.wmi.get());
    }
    // A function without a method: the job has no record and is skipped.
    CAPIFactoryWMI factory;
    CAPIExchange exchange(Call41);
    CAPIFeatureItem item(PlatformKX101, 14);
    CAPIJobPack pack;
    factory.Build(&pack, Call41, &exchange, &item);
    EXPECT_EQ(pack.Run(), NotInitialized);
    EXPECT_EQ(exchange.message, "");
}

// A factory of the global type builds one base `CAPIJobItem` even for operation kind 9, and
// running it succeeds.
TEST(GlobalFactory, AnyKindGivesOnePlainJobThatSucceeds) {
    CAPIFactory factory(FactoryGlobal);
    CAPIExchange exchange(GetTouch);
    CAPIFeatureItem item(PlatformArvel, 9);
    CAPIJobPack pack;
    factory.Build(&pack, GetTouch, &exchange, &item);
    ASSERT_EQ(pack.jobs.size(), 1u);
    EXPECT_EQ(typeid(*pack.jobs[0]), typeid(CAPIJobItem));
    EXPECT_EQ(pack.Run(), Success);
}

}  // namespace
