/*
 * Holds the request vocabulary as compile-time tables read by ClientParser; command codes sit in
 * blocks starting at 2, 1001, 2001 and 3001 and are not contiguous, so they name commands but
 * cannot index an array.
 */
#pragma once
// The request vocabulary: action types (subject + verb) and the 54 command
// words. Each word is written once, in VORN_COMMAND_WORDS; the enum and the
// parser's look-up table are both generated from it.

#include <cstdint>

namespace vornServer {

// actionNone is the value a ClientItem holds after clear, before any subject and verb have
// matched.
enum mqActionType : int32_t {
    actionNone = 0,
    actionQueryComputer = 1,
    actionControlComputer = 2,
    actionQueryBattery = 3,
    actionQueryLinux = 4,
    actionControlLinux = 5,
    actionUlmarCache = 6,
};

// One row of kActionWords; subject and verb are the first two pieces of a request line.
struct ActionWords {
    const char* subject;
    const char* verb;
    mqActionType action;
};

// checkRule scans these rows in order and needs both subject and verb to match exactly, e.g.
// "battery" and "query" give actionQueryBattery; each pair appears once.
inline constexpr ActionWords kActionWords[] = {
    {"computer", "query", actionQueryComputer},
    {"computer", "control", actionControlComputer},
    {"battery", "query", actionQueryBattery},
    {"linux", "query", actionQueryLinux},
    {"linux", "control", actionControlLinux},
    {"ulmar", "cache", actionUlmarCache},
};

// X(word, code)
#define VORN_COMMAND_WORDS(X)      \
    X(SerialNumber, 2)             \
    X(ProductName, 3)              \
    X(PlatformName, 4)             \
    X(AdaptorStatus, 5)            \
    X(SDKVersion, 6)               \
    X(ECVersion, 7)                \
    X(BIOSVersion, 8)              \
    X(BIOSBuildDate, 9)            \
    X(WLANSSID, 10)                \
    X(WLANSignal, 11)              \
    X(IP, 12)                      \
    X(GetTemperature1, 13)         \
    X(PowerSupplyModel, 14)        \
    X(PowerSupplyVout, 15)         \
    X(NetworkSend, 16)             \
    X(NetworkReceive, 17)          \
    X(CpuUsage, 18)                \
    X(DiskRead, 19)                \
    X(DiskWrite, 20)               \
    X(DiskLifespan, 21)            \
    X(Account, 22)                 \
    X(HostName, 23)                \
    X(UlmarVersion, 24)            \
    X(GetDeviceType, 25)           \
    X(GetPowerSync, 26)            \
    X(SetFarselLedMode, 27)        \
    X(GetFarselLedMode, 28)        \
    X(ManufactureDate, 1001)       \
    X(DesignCapacity, 1002)        \
    X(DesignVoltage, 1003)         \
    X(Cyclecount, 1004)            \
    X(FullChargeCapacity, 1005)    \
    X(RemainPercent, 1006)         \
    X(RemainingCapacity, 1007)     \
    X(Current, 1008)               \
    X(Voltage, 1009)               \
    X(Cell1V, 1010)                \
    X(Cell2V, 1011)                \
    X(Cell3V, 1012)                \
    X(Cell4V, 1013)                \
    X(Temperature, 1014)           \
    X(Status, 1015)                \
    X(Protection, 1016)            \
    X(Brightness, 2001)            \
    X(Touch, 2002)                 \
    X(Speaker, 2003)               \
    X(ReadingLight, 2004)          \
    X(SendMessage, 2005)           \
    X(LowComputerPower, 2006)      \
    X(CriticalComputerPower, 2007) \
    X(PowerOff, 2008)              \
    X(BackLight, 2009)             \
    X(Push, 3001)                  \
    X(Pop, 3002)

// Each X(word, code) expands to cmdWord = code, e.g. X(IP, 12) gives cmdIP = 12; cmdNone stays
// outside the list so that 0 can mean an unknown word.
enum mqCmdType : int32_t {
    cmdNone = 0,
#define VORN_CMD_ENUM(word, code) cmd##word = code,
    VORN_COMMAND_WORDS(VORN_CMD_ENUM)
#undef VORN_CMD_ENUM
};

struct CommandWord {
    const char* word;
    mqCmdType code;
};

// Each row pairs the stringized name with its enumerator, e.g. {"IP", cmdIP}, so the request text
// must match the name exactly, including case.
inline constexpr CommandWord kCommandWords[] = {
#define VORN_CMD_ROW(word, code) {#word, cmd##word},
    VORN_COMMAND_WORDS(VORN_CMD_ROW)
#undef VORN_CMD_ROW
};

}  // namespace vornServer
