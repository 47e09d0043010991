// The gate: handle and registry checks, feature look-up, failure texts and
// the call functions' own checks.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SdkTestSupport.h"
#include "sdk/core/APIFunction.h"
#include "sdk/core/CAPIGate.h"
#include "sdk/ec/PortAccess.h"

using namespace vornAPI;

namespace {

// The buffer is filled with 'z' first, so a missing terminator or leftover text would show. The
// returned string stops at the first NUL.
std::string LastMessage(CAPIGate& gate) {
    char buffer[255];
    std::memset(buffer, 'z', sizeof buffer);
    gate.GetLastMessage(buffer);
    return buffer;
}

// A gate with its registry, detected as the given platform.
void OpenOn(CAPIGate& gate, std::uint32_t plat) {
    // `Initial` creates the registry. The platform is then set by hand instead of scanned.
    gate.Initial();
    gate.platform->platform = plat;
}

}  // namespace

// A handle of 0 is refused before any look-up. The output byte stays 7 and the last message keeps
// its earlier text.
TEST(Gate, HandleZeroIsRefusedAndKeepsTheLastMessage) {
    CAPIGate gate;
    OpenOn(gate, PlatformArvel3S);
    gate.lastMessage = "earlier";
    std::uint8_t byte = 7;
    EXPECT_EQ(gate.CallOutByte(GetTouch, 0, &byte), InvalidParameter);
    EXPECT_EQ(gate.CallPlain(Call3, 0), InvalidParameter);
    EXPECT_EQ(byte, 7);
    EXPECT_EQ(gate.lastMessage, "earlier");
}

TEST(Gate, WithoutRegistryAnOpenHandleIsNotInitialized) {
    // Without `Initial` there is no registry, so an open handle still gets NotInitialized, the
    // text is emptied and the scan reports PlatformNone. After `Release` the same holds.
    CAPIGate gate;
    char text[255] = "old";
    EXPECT_EQ(gate.CallOutText(GetSDKVersion, 1, text), NotInitialized);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(gate.ScanPlatform(), PlatformNone);
    gate.Initial();
    gate.Release();
    EXPECT_EQ(gate.CallOutText(GetSDKVersion, 1, text), NotInitialized);
}

struct FlowCase {
    const char* name;
    std::uint32_t plat;
    std::uint32_t func;
    APIResult result;
    const char* message;  // the last message afterwards
};

class CheckFlowResults : public ::testing::TestWithParam<FlowCase> {};

// Each function is routed to the gate entry matching its signature. The expected message shows
// whether that path writes the last message or leaves "untouched".
TEST_P(CheckFlowResults, ResultAndLastMessage) {
    const FlowCase& c = GetParam();
    CAPIGate gate;
    OpenOn(gate, c.plat);
    gate.lastMessage = "untouched";
    char text[255] = "old text";
    std::uint8_t byte = 0;
    std::uint8_t data = 0;
    APIResult result;
    switch (c.func) {
        case GetSDKVersion:
        case GetECVersion:
            result = gate.CallOutText(c.func, 1, text);
            EXPECT_EQ(text[0] == '\0', result != Success) << "a failed text call leaves an empty text";
            break;
        case Call4013:
            result = gate.CallOutValue(c.func, 1, &data);
            break;
        case Call2027:
            result = gate.CallByte(c.func, 1, 1);
            break;
        case Call65:
            result = gate.CallPlain(c.func, 1);
            break;
        default:
            result = gate.CallOutByte(c.func, 1, &byte);
            break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(gate.lastMessage, c.message);
}

// Refusals by the gate write its own text. A failing job passes on the job's text. A job without a
// record gives NotInitialized and writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Gate, CheckFlowResults,
    ::testing::Values(
        FlowCase{"Success", PlatformArvel3S, GetSDKVersion, Success, "untouched"},
        FlowCase{"SdkVersionBeforeScan", PlatformNone, GetSDKVersion, Success, "untouched"},
        FlowCase{"NoFeatureOnPlatform", PlatformPLM2M, GetSDKVersion, NotSupported,
                 "Funtion not supported!"},
        FlowCase{"NoFeatureForFunction", PlatformArvel3S, GetDeviceType, NotSupported,
                 "Funtion not supported!"},
        FlowCase{"JobFailureMessage", PlatformKX101, GetAdaptorStatus, Failed,
                 "function not supported"},
        FlowCase{"TextJobFailure", PlatformKX101, GetECVersion, Failed, "function not supported"},
        FlowCase{"NoDeviceMessage", PlatformKX116, Call4013, Failed,
                 "Doesn't connect Vorn Driver Device yet!"},
        FlowCase{"JobWithoutRecordRunsNothing", PlatformKX121, Call2027, NotInitialized,
                 "untouched"},
        FlowCase{"PlainCallFailureIsNotSuccess", InvalidProduct, Call65, Failed,
                 "function not supported"}),
    [](const auto& info) { return std::string(info.param.name); });

// 300 characters come back as 254 plus the terminator. Reading clears the message, so a second
// read is empty. A null buffer still clears it.
TEST(Gate, LastMessageIsReadOnceAndCutTo254Characters) {
    CAPIGate gate;
    gate.lastMessage = std::string(300, 'm');
    char buffer[300];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(gate.GetLastMessage(buffer), 0);
    EXPECT_EQ(std::strlen(buffer), 254u);
    EXPECT_EQ(buffer[253], 'm');
    EXPECT_EQ(LastMessage(gate), "");
    gate.lastMessage = "kept";
    gate.GetLastMessage(nullptr);
    EXPECT_EQ(gate.lastMessage, "");
}

// `Release` drops the registry, the locker and every factory, but the last message stays readable
// afterwards.
TEST(Gate, LastMessageSurvivesRelease) {
    CAPIGate gate;
    OpenOn(gate, PlatformPLM2M);
    EXPECT_EQ(gate.CallPlain(Call3, 1), NotSupported);
    gate.Release();
    EXPECT_EQ(gate.platform, nullptr);
    EXPECT_EQ(gate.locker, nullptr);
    EXPECT_TRUE(gate.factories.empty());
    EXPECT_EQ(LastMessage(gate), "Funtion not supported!");
}

// A length above 16 is refused even with handle 0. The length check runs before the handle check,
// which happens in CheckFlow.
TEST(Gate, TransferLengthAbove16IsRefusedBeforeTheHandle) {
    CAPIGate gate;
    OpenOn(gate, PlatformNone);
    std::uint8_t buffer[32] = {};
    EXPECT_EQ(gate.CallTransfer(SMBusWriteBlock, 1, 0x16, 0, 0, buffer, 17), InvalidParameter);
    EXPECT_EQ(gate.CallTransfer(SMBusWriteBlock, 0, 0x16, 0, 0, buffer, 17), InvalidParameter);
    // 16 is allowed through to the look-up (not on this platform).
    EXPECT_EQ(gate.CallTransfer(SMBusWriteBlock, 1, 0x16, 0, 0, buffer, 16), NotSupported);
    // The transfer call has no handle test of its own: CheckFlow refuses 0.
    EXPECT_EQ(gate.CallTransfer(SMBusWriteBlock, 0, 0x16, 0, 0, buffer, 16), InvalidParameter);
}

// `GetFactory` creates a factory on first request and returns the same one after. Six types give
// six cached factories, each reporting its type.
TEST(Gate, FactoriesAreMadeOncePerType) {
    CAPIGate gate;
    CAPIFactory* first = gate.GetFactory(FactoryWinIO);
    EXPECT_EQ(gate.GetFactory(FactoryWinIO), first);
    for (int type : {1, 2, 3, 4, 5, 9}) EXPECT_EQ(gate.GetFactory(type)->type, static_cast<std::uint32_t>(type));
    EXPECT_EQ(gate.factories.size(), 6u);
}

// With the profile broken, the driver open fails. The plain call returns the driver's own code 1,
// not a gate result, and sets the load-failure text.
TEST(Gate, PlainCallOfAFailedDriverOpenAnswersTheDriverCode) {
    sdktest::SimulatedMachine machine(sdktest::CodeNameSmbios("BARV3S"), "{}");
    machine.BreakProfile();
    CAPIGate gate;
    OpenOn(gate, PlatformNone);
    EXPECT_EQ(gate.CallPlain(DriverOpen, 1), 1);
    EXPECT_EQ(LastMessage(gate), "Load driver failed");
}

// The scan reads the simulated SMBIOS table: code name BFAR3N gives PlatformFarsel3N, which is
// also stored in the registry.
TEST(Gate, ScanDetectsTheProductFromTheSmbiosTable) {
    sdktest::SimulatedMachine machine(sdktest::CodeNameSmbios("BFAR3N"), "{}");
    CAPIGate gate;
    gate.Initial();
    EXPECT_EQ(gate.ScanPlatform(), PlatformFarsel3N);
    EXPECT_EQ(gate.platform->platform, static_cast<std::uint32_t>(PlatformFarsel3N));
}

// Deleting the DMI table under the simulated root leaves nothing to read, so the scan reports
// PlatformNone.
TEST(Gate, ScanWithoutTableIsPlatformNone) {
    sdktest::SimulatedMachine machine(sdktest::CodeNameSmbios("BFAR3N"), "{}");
    std::remove((machine.Root() + "/sys/firmware/dmi/tables/DMI").c_str());
    CAPIGate gate;
    gate.Initial();
    EXPECT_EQ(gate.ScanPlatform(), PlatformNone);
}
