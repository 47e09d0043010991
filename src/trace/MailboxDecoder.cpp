/*
 * Rebuilds controller mailbox transactions from a stream of single port accesses. Access sorts
 * each access by port: a mailbox index write sets `selected`, mailbox data accesses go to
 * DataWrite or DataRead, and the second pair's index and data ports build Aux transactions. Only
 * one transaction is open at a time, in `current`. Flush moves it to `finished` whenever the next
 * one begins, and the caller's final Flush closes the last one. DecodedLine renders a finished
 * transaction as one text line.
 */
#include "trace/MailboxDecoder.h"

#include <cstdio>

#include "sdk/ec/CECUtility.h"

namespace vornTrace {

namespace {

using vornAPI::CECUtility;

// Both index/data port pairs count as the mailbox, so accesses through either one decode the same
// way.
bool IsIndexPort(uint16_t port) {
    return port == CECUtility::MailboxIndexPort || port == CECUtility::Arvel3SIndexPort;
}

bool IsDataPort(uint16_t port) {
    return port == CECUtility::MailboxDataPort || port == CECUtility::Arvel3SDataPort;
}

// The value is masked to one byte, so the text is at most "0xFF" and fits the buffer.
std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

std::string RegisterList(const std::vector<std::pair<uint8_t, uint8_t>>& list) {
    if (list.empty())
        return "-";
    std::string text;
    for (const auto& [reg, value] : list) {
        if (!text.empty())
            text += ',';
        text += Hex(reg) + ":" + Hex(value);
    }
    return text;
}

}  // namespace

const char* OpName(ECTransaction::Op op) {
    switch (op) {
        case ECTransaction::Op::Read: return "read";
        case ECTransaction::Op::Write: return "write";
        case ECTransaction::Op::Bus: return "bus";
        case ECTransaction::Op::Aux: return "aux";
        case ECTransaction::Op::Other: return "other";
        case ECTransaction::Op::Unstarted: return "unstarted";
    }
    // Reached only for a value outside the enumerators.
    return "other";
}

const char* StatusName(ECTransaction::Status status) {
    switch (status) {
        case ECTransaction::Status::Done: return "done";
        case ECTransaction::Status::Fail: return "fail";
        case ECTransaction::Status::Timeout: return "timeout";
        case ECTransaction::Status::Unfinished: return "unfinished";
    }
    return "unfinished";
}

// The duration is endUs minus startUs: start 100 and end 112 give took=12us. An Aux line shows
// only the selection and the first byte read. An Other line also shows the trigger byte, since
// that byte did not start a read or write.
std::string DecodedLine(const ECTransaction& t) {
    const std::string took = " took=" + std::to_string(t.endUs - t.startUs) + "us";
    if (t.op == ECTransaction::Op::Aux) {
        const std::string value = t.read.empty() ? "-" : Hex(t.read.front().second);
        return std::string("ec aux select=") + Hex(t.command) + " value=" + value + took;
    }
    std::string line = std::string("ec ") + OpName(t.op) + " cmd=" + Hex(t.command) + " sub=" + Hex(t.subCommand);
    if (t.op == ECTransaction::Op::Other)
        line += " trigger=" + Hex(t.trigger);
    line += " wrote=" + RegisterList(t.written) + " read=" + RegisterList(t.read);
    line += std::string(" status=") + StatusName(t.status) + " polls=" + std::to_string(t.polls) + took;
    return line;
}

void MailboxDecoder::Access(bool write, uint16_t port, uint8_t value, uint64_t us,
                            std::vector<ECTransaction>& finished) {
    if (IsIndexPort(port)) {
        // Index reads mean nothing for decoding and only move the open transaction's end time.
        if (!write) {
            Touch(us);
            return;
        }
        selected = value;
        // Selecting the command register is the first step of the next
        // transaction: the one before is over.
        if (value == CECUtility::RegCommand) {
            Flush(finished);
            pendingStartUs = us;
            return;
        }
        Touch(us);
        return;
    }
    if (IsDataPort(port)) {
        if (write)
            DataWrite(value, us, finished);
        else
            DataRead(value, us);
        return;
    }
    if (port == CECUtility::AuxIndexPort && write) {
        Flush(finished);
        ECTransaction aux;
        aux.op = ECTransaction::Op::Aux;
        aux.command = value;
        aux.startUs = aux.endUs = us;
        current = aux;
        return;
    }
    if (port == CECUtility::AuxDataPort && !write) {
        // A new Aux transaction opens when none is open, when the open one is not Aux, or when it
        // already holds its read. Each Aux transaction therefore records at most one read.
        if (!current || current->op != ECTransaction::Op::Aux || !current->read.empty()) {
            // A read without its own selection: the second pair keeps the last one.
            const uint8_t select = current && current->op == ECTransaction::Op::Aux ? current->command : 0;
            Flush(finished);
            ECTransaction aux;
            aux.op = ECTransaction::Op::Aux;
            aux.command = select;
            aux.startUs = us;
            current = aux;
        }
        current->read.emplace_back(current->command, value);
        current->status = ECTransaction::Status::Done;
        current->endUs = us;
    }
}

// Clearing waiting and statusReads keeps the next transaction from inheriting poll state.
// `selected` is kept, because the index port still points at that register.
void MailboxDecoder::Flush(std::vector<ECTransaction>& finished) {
    if (current)
        finished.push_back(std::move(*current));
    current.reset();
    waiting = false;
    statusReads = 0;
}

void MailboxDecoder::Touch(uint64_t us) {
    if (current)
        current->endUs = us;
}

// When the command register was selected earlier, startUs goes back to that selection, so took
// covers the whole exchange. The pending time is then cleared so it is used only once.
void MailboxDecoder::Begin(uint8_t command, uint64_t us, std::vector<ECTransaction>& finished) {
    Flush(finished);
    ECTransaction t;
    t.command = command;
    t.startUs = pendingStartUs.value_or(us);
    t.endUs = us;
    current = t;
    pendingStartUs.reset();
}

void MailboxDecoder::DataWrite(uint8_t value, uint64_t us, std::vector<ECTransaction>& finished) {
    if (selected == CECUtility::RegCommand) {
        Begin(value, us, finished);
        return;
    }
    // Writes with no open mailbox transaction, or after an Aux one, open a transaction with
    // command 0 and op Unstarted, so they are still reported.
    if (!current || current->op == ECTransaction::Op::Aux) {
        // Register writes without a command of their own.
        Flush(finished);
        ECTransaction t;
        t.startUs = pendingStartUs.value_or(us);
        current = t;
        pendingStartUs.reset();
    }
    current->endUs = us;
    if (selected == CECUtility::RegSubCommand) {
        current->subCommand = value;
    } else if (selected == CECUtility::RegControl) {
        current->trigger = value;
        const bool started = value == CECUtility::TriggerRead || value == CECUtility::TriggerWrite;
        const bool bus = current->command == CECUtility::BusCommand &&
                         current->subCommand == CECUtility::BusSubCommand;
        if (!started)
            current->op = ECTransaction::Op::Other;
        else if (bus)
            current->op = ECTransaction::Op::Bus;
        else
            current->op = value == CECUtility::TriggerRead ? ECTransaction::Op::Read : ECTransaction::Op::Write;
        current->status = ECTransaction::Status::Unfinished;
        current->polls = 0;
        waiting = true;
        statusReads = 0;
    } else {
        current->written.emplace_back(selected, value);
    }
}

void MailboxDecoder::DataRead(uint8_t value, uint64_t us) {
    // Data reads with no open transaction, such as those before any command, are dropped.
    if (!current)
        return;
    current->endUs = us;
    // While waiting, reads of the control register are status polls. poll is 0 for the first read,
    // so polls ends as the number of reads after the first. FinishAfter uses that count and the
    // status byte to decide whether the wait goes on or ends done, failed or timed out.
    if (selected == CECUtility::RegControl && waiting) {
        const int poll = statusReads++;
        current->polls = poll;
        switch (CECUtility::FinishAfter(poll, value)) {
            case CECUtility::FinishStep::Waiting:
                return;
            case CECUtility::FinishStep::Done:
                current->status = ECTransaction::Status::Done;
                break;
            case CECUtility::FinishStep::Failed:
                current->status = ECTransaction::Status::Fail;
                break;
            case CECUtility::FinishStep::TimedOut:
                current->status = ECTransaction::Status::Timeout;
                break;
        }
        // Once the wait is decided, later control-register reads fall through to the read list
        // like any other register.
        waiting = false;
        return;
    }
    current->read.emplace_back(selected, value);
}

}  // namespace vornTrace
