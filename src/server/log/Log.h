#pragma once
// The one process-wide diagnostic log. Severities follow the classic scale
// 1 fatal .. 6 verbose; a record is written when its severity is at most the
// maximum set by initLog. Without initLog every statement is a cheap no-op:
// the stream expression is not even evaluated.
//
//   LOGI << "Start sdk server";
//   LOGD << "Received: " << request;

#include <atomic>
#include <sstream>
#include <string>

namespace vornLog {

enum Severity : int {
    none = 0,
    fatal = 1,
    error = 2,
    warning = 3,
    info = 4,
    debug = 5,
    verbose = 6,
};

enum class Format { Text, Csv };

extern std::atomic<int> maxSeverity;

inline bool enabled(Severity severity) {
    return static_cast<int>(severity) <= maxSeverity.load(std::memory_order_relaxed);
}

// ".csv" as the text from the last "." of the path selects CSV; anything else text.
Format formatForPath(const std::string& path);

// Opens (creating or appending) the log file and sets the maximum severity.
void initLog(const std::string& path, Severity max);

// Closes and reopens the log file at the same path (after logrotate moved it).
void reopenLog();

// Closes the file and drops every later record.
void shutdownLog();

class Record {
public:
    Record(Severity severity, const char* function, int line)
        : severity_(severity), function_(function), line_(line) {}
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    ~Record();
    std::ostringstream& stream() { return stream_; }

private:
    Severity severity_;
    const char* function_;
    int line_;
    std::ostringstream stream_;
};

// Turns the streamed expression into void so the macro is one expression,
// safe inside an unbraced if/else.
struct Voidify {
    void operator&(std::ostream&) {}
};

}  // namespace vornLog

#define VORN_LOG(sev)                                   \
    !::vornLog::enabled(::vornLog::sev)                 \
        ? (void)0                                       \
        : ::vornLog::Voidify() &                        \
              ::vornLog::Record(::vornLog::sev, __FUNCTION__, __LINE__).stream()

#define LOGF VORN_LOG(fatal)
#define LOGE VORN_LOG(error)
#define LOGW VORN_LOG(warning)
#define LOGI VORN_LOG(info)
#define LOGD VORN_LOG(debug)
#define LOGV VORN_LOG(verbose)
