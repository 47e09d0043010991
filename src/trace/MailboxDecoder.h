#pragma once
// Turns the port accesses of the embedded controller's mailbox back into the
// transactions that made them: command and sub-command, the registers written
// and read, how the completion wait ended, and how long it all took. It only
// watches; the registers and status bits are those of CECUtility.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vornTrace {

struct ECTransaction {
    enum class Op { Read, Write, Bus, Aux, Other, Unstarted };
    enum class Status { Done, Fail, Timeout, Unfinished };

    Op op = Op::Unstarted;
    uint8_t command = 0;
    uint8_t subCommand = 0;
    uint8_t trigger = 0;
    // (register, value) in the order of the accesses; for Aux the selected
    // byte written to the second pair's index port and the byte read back.
    std::vector<std::pair<uint8_t, uint8_t>> written;
    std::vector<std::pair<uint8_t, uint8_t>> read;
    Status status = Status::Unfinished;
    int polls = 0;  // status reads after the first one
    uint64_t startUs = 0;
    uint64_t endUs = 0;
};

const char* OpName(ECTransaction::Op op);
const char* StatusName(ECTransaction::Status status);

// The decoded line of one transaction, without the leading time and the
// line end, e.g. "ec read cmd=0xB1 sub=0x03 wrote=- read=0x13:0x57
// status=done polls=0 took=12us".
std::string DecodedLine(const ECTransaction& t);

class MailboxDecoder {
public:
    // One port access at `us` microseconds. A transaction is over when the
    // next one begins: the accesses that prove it are the first of the next
    // transaction, and the finished one is appended to `finished` before
    // this access counts.
    void Access(bool write, uint16_t port, uint8_t value, uint64_t us,
                std::vector<ECTransaction>& finished);

    // Hands over the transaction still open (at the end of a trace).
    void Flush(std::vector<ECTransaction>& finished);

private:
    void Begin(uint8_t command, uint64_t us, std::vector<ECTransaction>& finished);
    void Touch(uint64_t us);
    void DataWrite(uint8_t value, uint64_t us, std::vector<ECTransaction>& finished);
    void DataRead(uint8_t value, uint64_t us);

    std::optional<ECTransaction> current;
    std::optional<uint64_t> pendingStartUs;  // the command register was selected then
    uint8_t selected = 0;
    bool waiting = false;  // trigger written, wait not decided yet
    int statusReads = 0;
};

}  // namespace vornTrace
