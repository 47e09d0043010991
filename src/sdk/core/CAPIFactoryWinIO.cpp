/*
 * Builds the embedded-controller jobs. Operation kind 2 adds a driver job with a default record,
 * and kinds 3 and 4 add an EC read or an EC write built from the function's EC command. Kinds 5
 * and 6 both add a battery job with a battery command. After that switch, some functions on some
 * products get a second EC write appended.
 */
#include "sdk/core/CAPIFactoryWinIO.h"

#include <algorithm>
#include <iterator>

#include "sdk/core/APIFunction.h"
#include "sdk/core/ECCommandTable.h"
#include "sdk/ec/CAPIJobWinIOBattery.h"
#include "sdk/ec/CAPIJobWinIODriver.h"
#include "sdk/ec/CAPIJobWinIOECRead.h"
#include "sdk/ec/CAPIJobWinIOECWrite.h"
#include "server/log/Log.h"

namespace vornAPI {

namespace {

// Products on which switching the touch panel or the reading light needs a
// second write with the record of function 3.
constexpr std::uint32_t kExtraWritePlatforms[] = {12, 13, 15, 18, 20, 24, 25, 27};

// Both conditions must hold. For example, SetTouch on product 13 qualifies, SetTouch on product 14
// does not, and any other function never does.
bool NeedsExtraWrite(std::uint32_t func, std::uint32_t plat) {
    if (func != SetTouch && func != SetReadingLight) return false;
    return std::find(std::begin(kExtraWritePlatforms), std::end(kExtraWritePlatforms), plat) !=
           std::end(kExtraWritePlatforms);
}

}  // namespace

void CAPIFactoryWinIO::Build(CAPIJobPack* pack, std::uint32_t func, CAPIExchange* exchange,
                             CAPIFeatureItem* item) {
    LOGD << "WinIO Factory start build job";
    const std::uint32_t op = item != nullptr ? item->op : 0;
    switch (op) {
        case 2:
            pack->AddJob(std::make_unique<CAPIJobWinIODriver>(std::make_unique<CAPICommandData>(),
                                                              exchange));
            break;
        case 3:
            pack->AddJob(std::make_unique<CAPIJobWinIOECRead>(BuildECCommand(func, exchange, item),
                                                              exchange));
            break;
        case 4:
            pack->AddJob(std::make_unique<CAPIJobWinIOECWrite>(BuildECCommand(func, exchange, item),
                                                               exchange));
            break;
        case 5:
        case 6:
            pack->AddJob(std::make_unique<CAPIJobWinIOBattery>(
                BuildBatteryCommand(func, exchange, item), exchange));
            break;
        default:
            break;
    }
    // The extra write is appended after whatever the switch added, built with Call3's EC command.
    // For example, SetTouch with kind 4 on product 12 leaves two EC writes in the pack, SetTouch's
    // first and Call3's second.
    if (item != nullptr && NeedsExtraWrite(func, item->plat)) {
        pack->AddJob(std::make_unique<CAPIJobWinIOECWrite>(BuildECCommand(Call3, exchange, item),
                                                           exchange));
    }
}

}  // namespace vornAPI
