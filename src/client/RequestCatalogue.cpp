/*
 * Every request the client knows is listed here, one entry per action and command, in the order
 * the help shows them, grouped by action. Each entry carries the argument as the help writes it, a
 * label for people and a status group. Battery queries show "[1]", an optional battery index;
 * controls show their value, such as "0|1", "LEVEL" or "PERCENT". A command can appear under more
 * than one action: cmdTouch and cmdBackLight are both queried and controlled, and cmdSerialNumber
 * belongs to both the computer and the battery. So the pair of action and command, not the command
 * alone, tells entries apart.
 */
#include "client/RequestCatalogue.h"

namespace vornClient {

using namespace vornServer;
using S = StatusGroup;

namespace {

// In help order: grouped by action, as each action answers them.
constexpr CatalogueEntry kCatalogue[] = {
    {actionQueryComputer, cmdSerialNumber, "", "Serial number", S::Identity},
    {actionQueryComputer, cmdProductName, "", "Product name", S::Identity},
    {actionQueryComputer, cmdPlatformName, "", "Platform name", S::Identity},
    {actionQueryComputer, cmdUlmarVersion, "", "Service version", S::Identity},
    {actionQueryComputer, cmdSDKVersion, "", "SDK version", S::Identity},
    {actionQueryComputer, cmdECVersion, "", "EC version", S::Identity},
    {actionQueryComputer, cmdBIOSVersion, "", "BIOS version", S::Identity},
    {actionQueryComputer, cmdBIOSBuildDate, "", "BIOS build date", S::Identity},
    {actionQueryComputer, cmdAdaptorStatus, "", "AC adaptor", S::Power},
    {actionQueryComputer, cmdPowerSupplyModel, "", "Power supply model", S::Power},
    {actionQueryComputer, cmdPowerSupplyVout, "", "Power supply output voltage", S::Power},
    {actionQueryComputer, cmdTouch, "", "Touch panel", S::Panel},
    {actionQueryComputer, cmdBackLight, "", "Backlight", S::Panel},
    {actionQueryComputer, cmdGetTemperature1, "", "Temperature 1", S::System},
    {actionQueryComputer, cmdGetDeviceType, "", "Device type", S::None},
    {actionQueryComputer, cmdGetPowerSync, "", "Power sync", S::None},
    {actionQueryComputer, cmdGetFarselLedMode, "", "LED mode", S::None},

    {actionControlComputer, cmdBrightness, "LEVEL", "Set the display brightness", S::None},
    {actionControlComputer, cmdTouch, "0|1", "Switch the touch panel off/on", S::None},
    {actionControlComputer, cmdSpeaker, "0|1", "Switch the speaker off/on", S::None},
    {actionControlComputer, cmdReadingLight, "0|1", "Switch the reading light off/on", S::None},
    {actionControlComputer, cmdBackLight, "0|1", "Switch the backlight off/on", S::None},
    {actionControlComputer, cmdSetFarselLedMode, "0..4", "Set the LED mode", S::None},

    {actionQueryBattery, cmdRemainPercent, "[1]", "Remaining percent", S::Battery},
    {actionQueryBattery, cmdDesignCapacity, "[1]", "Design capacity", S::Battery},
    {actionQueryBattery, cmdFullChargeCapacity, "[1]", "Full charge capacity", S::Battery},
    {actionQueryBattery, cmdRemainingCapacity, "[1]", "Remaining capacity", S::Battery},
    {actionQueryBattery, cmdVoltage, "[1]", "Voltage", S::Battery},
    {actionQueryBattery, cmdCurrent, "[1]", "Current", S::Battery},
    {actionQueryBattery, cmdStatus, "[1]", "Status", S::Battery},
    {actionQueryBattery, cmdTemperature, "[1]", "Temperature", S::Battery},
    {actionQueryBattery, cmdCyclecount, "[1]", "Cycle count", S::Battery},
    {actionQueryBattery, cmdProtection, "[1]", "Protection", S::Battery},
    {actionQueryBattery, cmdDesignVoltage, "[1]", "Design voltage", S::None},
    {actionQueryBattery, cmdSerialNumber, "[1]", "Battery serial number", S::None},
    {actionQueryBattery, cmdManufactureDate, "[1]", "Manufacture date", S::None},
    {actionQueryBattery, cmdCell1V, "[1]", "Cell 1 voltage", S::None},
    {actionQueryBattery, cmdCell2V, "[1]", "Cell 2 voltage", S::None},
    {actionQueryBattery, cmdCell3V, "[1]", "Cell 3 voltage", S::None},
    {actionQueryBattery, cmdCell4V, "[1]", "Cell 4 voltage", S::None},

    {actionQueryLinux, cmdCpuUsage, "", "CPU usage (%)", S::System},
    {actionQueryLinux, cmdDiskRead, "", "Disk read (bytes/s)", S::System},
    {actionQueryLinux, cmdDiskWrite, "", "Disk write (bytes/s)", S::System},
    {actionQueryLinux, cmdDiskLifespan, "", "Disk life left (%)", S::System},
    {actionQueryLinux, cmdHostName, "", "Host name", S::System},
    {actionQueryLinux, cmdIP, "", "IPv4 address", S::Network},
    {actionQueryLinux, cmdWLANSSID, "", "Wireless SSID", S::Network},
    {actionQueryLinux, cmdWLANSignal, "", "Wireless signal (%)", S::Network},
    {actionQueryLinux, cmdNetworkSend, "", "Network send (bytes/s)", S::Network},
    {actionQueryLinux, cmdNetworkReceive, "", "Network receive (bytes/s)", S::Network},
    {actionQueryLinux, cmdAccount, "", "Last logged-in account", S::None},

    {actionControlLinux, cmdSendMessage, "TEXT", "Show a desktop notification", S::None},
    {actionControlLinux, cmdLowComputerPower, "PERCENT", "Set UPower's low-battery percentage", S::None},
    {actionControlLinux, cmdCriticalComputerPower, "PERCENT",
     "Set UPower's critical-battery percentage", S::None},
    {actionControlLinux, cmdPowerOff, "[CAPACITY]", "Shut the machine down", S::None},

    {actionUlmarCache, cmdPush, "TEXT", "Keep a text in the daemon", S::None},
    {actionUlmarCache, cmdPop, "", "The kept text", S::None},
};

}  // namespace

// Returns a view of the static constexpr table, so the entries and their strings live for the
// whole program and nothing is copied; iteration follows table order, which is help order.
std::span<const CatalogueEntry> requestCatalogue() { return kCatalogue; }

}  // namespace vornClient
