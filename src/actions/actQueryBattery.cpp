/*
 * Answers battery/query requests. The option picks battery 0 or 1, the command word picks an SDK
 * getter, and the getter's raw 64-bit value is turned into reply text; any failing SDK call gives
 * an empty reply. Two helpers read plain values and cell voltages, and the serial number goes
 * through the action's text buffer.
 */
#include "actions/actQueryBattery.h"

#include "sdk/api/vornAPI.h"
#include "server/log/Log.h"

namespace vornServer {

namespace {

using ValueGetter = vornAPI::APIResult (*)(std::uint32_t, std::uint64_t*);

std::string valueReply(ValueGetter get, std::uint32_t index) {
    std::uint64_t value = 0;
    if (get(index, &value) != vornAPI::Success) return {};
    return actQueryBattery::decimal(value);
}

std::string cellReply(std::uint32_t index, std::uint32_t cell) {
    std::uint64_t value = 0;
    if (vornAPI::vornGetBatteryCellVoltage(index, cell, &value) != vornAPI::Success) return {};
    return actQueryBattery::decimal(value);
}

}  // namespace

actQueryBattery::~actQueryBattery() { LOGD << "Delete object"; }

int32_t actQueryBattery::signedCurrent(std::uint64_t value) {
    // Values up to 32767 are positive as they are; above that, the low 16 bits are read as
    // negative: 65535 gives -(65536 - 65535) = -1, and 32768 gives -32768.
    if (value <= 32767) return static_cast<int32_t>(static_cast<uint32_t>(value));
    return -(65536 - static_cast<int32_t>(value & 0xFFFF));
}

std::string actQueryBattery::decimal(std::uint64_t value) {
    // Only the low 32 bits count, read as signed: 4294967295 prints "-1", and 100 prints "100".
    return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

std::string actQueryBattery::status(std::uint32_t index) {
    std::uint8_t present = 0;
    if (vornAPI::vornGetBatteryPresent(index, &present) != vornAPI::Success) return {};
    // An absent battery answers "Plugout" without reading the current.
    if (present == 0) return "Plugout";
    std::uint64_t current = 0;
    if (vornAPI::vornGetBatteryCurrent(index, &current) != vornAPI::Success) return {};
    // Only a current above zero is charging; 0 and every negative current give "Discharging".
    return signedCurrent(current) > 0 ? "Charging" : "Discharging";
}

std::string actQueryBattery::Run(ClientItem* item) {
    // Computed once for every command; any option other than "1", including an empty one, reads
    // battery 0.
    const std::uint32_t index = batteryIndex(item->opt);
    switch (item->cmd) {
        case cmdSerialNumber:
            if (vornAPI::vornGetBatterySerialNumber(index, buffer.get()) != vornAPI::Success) return {};
            return buffer.text();
        case cmdManufactureDate: return valueReply(vornAPI::vornGetBatteryManufactureDate, index);
        case cmdDesignCapacity: return valueReply(vornAPI::vornGetBatteryDesignCapacity, index);
        case cmdDesignVoltage: return valueReply(vornAPI::vornGetBatteryDesignVoltage, index);
        case cmdCyclecount: return valueReply(vornAPI::vornGetBatteryCycleCount, index);
        case cmdFullChargeCapacity: return valueReply(vornAPI::vornGetBatteryFullChargeCapacity, index);
        case cmdRemainPercent: return valueReply(vornAPI::vornGetBatteryRemainPercent, index);
        case cmdRemainingCapacity: return valueReply(vornAPI::vornGetBatteryRemainingCapacity, index);
        case cmdCurrent: {
            std::uint64_t value = 0;
            if (vornAPI::vornGetBatteryCurrent(index, &value) != vornAPI::Success) return {};
            return std::to_string(signedCurrent(value));
        }
        case cmdVoltage: return valueReply(vornAPI::vornGetBatteryVoltage, index);
        // The commands count cells from 1 and the SDK from 0, so Cell1V reads cell 0.
        case cmdCell1V: return cellReply(index, 0);
        case cmdCell2V: return cellReply(index, 1);
        case cmdCell3V: return cellReply(index, 2);
        case cmdCell4V: return cellReply(index, 3);
        case cmdTemperature: return valueReply(vornAPI::vornGetBatteryTemperature, index);
        case cmdStatus: return status(index);
        case cmdProtection: {
            std::uint8_t damaged = 0;
            if (vornAPI::vornGetBatteryProtection(index, &damaged) != vornAPI::Success) return {};
            // Any nonzero flag from the SDK means "damaged".
            return damaged != 0 ? "damaged" : "ok";
        }
        default: return {};
    }
}

}  // namespace vornServer
