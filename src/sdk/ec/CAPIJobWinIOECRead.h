#pragma once
#include "sdk/core/CAPIJobItem.h"

namespace vornAPI {

class CECUtility;

// Reads that a product does not carry although the feature table lists it:
// the job refuses them without touching the controller.
bool ECReadRefused(std::uint32_t plat, std::uint32_t func);

// Reads controller registers and turns them into the call's result.
class CAPIJobWinIOECRead : public CAPIJobItem {
public:
    using CAPIJobItem::CAPIJobItem;
    ~CAPIJobWinIOECRead() override = default;
    bool Run() override;

protected:
    // The job's EC command record; null when the job was given another kind.
    CAPIECCommandData* Record() const;
    // One mailbox byte read with the record's command, sub-command and dataIndex.
    bool ReadRecordByte(CECUtility& ec, std::uint64_t& value) const;
    // Fails the job with the message of an unsupported function.
    bool Refuse();

private:
    bool ReadSecondPairStatus();
    bool ReadBrightness(CECUtility& ec);
    bool ReadECVersion(CECUtility& ec);
    bool ReadTriple(CECUtility& ec);
    bool ReadSelectedWord(CECUtility& ec);
    bool ReadPowerSupplyModel(CECUtility& ec);
    bool ReadPowerSupplyKind(CECUtility& ec);
    bool ReadLinearValue(CECUtility& ec);
    bool ReadCompactValue(CECUtility& ec);
    bool ReadTransfer(CECUtility& ec);
    bool ReadByteResult(CECUtility& ec);
};

}  // namespace vornAPI
