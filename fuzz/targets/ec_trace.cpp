// The trace reader of ec-trace-profile on arbitrary text. Whatever it reads,
// the profile it makes loads in the simulated controller, every note is one
// line, and every transaction it read is read back the same from the line
// the tracer would write for it.

#include "FuzzSupport.h"
#include "sim/SimProfile.h"
#include "trace/MailboxDecoder.h"
#include "trace/TraceProfile.h"
#include "trace/TraceReader.h"

using namespace vornTrace;

namespace {

bool Same(const ECTransaction& a, const ECTransaction& b) {
    if (a.op != b.op || a.command != b.command || a.read != b.read || a.endUs != b.endUs)
        return false;
    if (a.op == ECTransaction::Op::Aux)
        return true;
    return a.subCommand == b.subCommand && a.written == b.written && a.status == b.status &&
           a.polls == b.polls && (a.op != ECTransaction::Op::Other || a.trigger == b.trigger);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vornFuzz::LogEverything();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = vornFuzz::AsText(data, size);
    const TraceRecord record = ParseTrace(text);
    FUZZ_CHECK(record.badLines == 0 || record.firstBadLine >= 1, text);

    for (const ECTransaction& t : record.transactions) {
        FUZZ_CHECK(t.startUs <= t.endUs, text);
        const std::string line = std::to_string(t.endUs) + " " + DecodedLine(t);
        const TraceRecord again = ParseTrace(line);
        FUZZ_CHECK(again.transactions.size() == 1 && again.badLines == 0, line);
        FUZZ_CHECK(Same(again.transactions.front(), t), line);
    }

    const ConvertedProfile converted = ConvertTrace(record);
    vornSim::SimProfile profile;
    const std::string error = vornSim::ParseSimProfile(converted.json, profile);
    FUZZ_CHECK(error.empty(), error + "\n" + converted.json);
    for (const std::string& note : converted.notes)
        FUZZ_CHECK(note.find('\n') == std::string::npos, note);
    return 0;
}
