/*
 * Sets up one process-wide spdlog logger on a custom file sink that writes plain text, or
 * semicolon-separated CSV when the path ends in ".csv". initLog replaces sink and logger under
 * setupMutex, reopenLog reopens the same path, and shutdownLog drops both. Each Record passes its
 * text to the current logger when it is destroyed. The logger passes every level; maxSeverity only
 * stores the chosen limit.
 */
#include "server/log/Log.h"

#include <spdlog/details/os.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

namespace vornLog {

// Holds none until initLog stores the configured limit, and again after shutdownLog.
std::atomic<int> maxSeverity{none};

namespace {

const char* severityName(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::critical: return "FATAL";
        case spdlog::level::err: return "ERROR";
        case spdlog::level::warn: return "WARN";
        case spdlog::level::info: return "INFO";
        case spdlog::level::debug: return "DEBUG";
        case spdlog::level::trace: return "VERB";
        default: return "NONE";
    }
}

// Any value outside the six known severities maps to off.
spdlog::level::level_enum toSpdlog(Severity severity) {
    switch (severity) {
        case fatal: return spdlog::level::critical;
        case error: return spdlog::level::err;
        case warning: return spdlog::level::warn;
        case info: return spdlog::level::info;
        case debug: return spdlog::level::debug;
        case verbose: return spdlog::level::trace;
        default: return spdlog::level::off;
    }
}

// A file sink that writes one line per record in the text or CSV layout and
// can reopen its file. base_sink serialises writers from every thread.
class FileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    FileSink(std::string path, Format format) : path_(std::move(path)), format_(format) { open(); }
    ~FileSink() override { close(); }

    void reopen() {
        // Holds base_sink's own mutex, so no record is written while the file is closed and opened
        // again.
        std::lock_guard<std::mutex> lock(mutex_);
        close();
        open();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (!file_) return;
        auto seconds = std::chrono::system_clock::to_time_t(msg.time);
        auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          msg.time.time_since_epoch()).count() % 1000;
        std::tm tm{};
        localtime_r(&seconds, &tm);
        char date[32];
        char clock[32];
        std::strftime(clock, sizeof clock, "%H:%M:%S", &tm);
        std::string text(msg.payload.data(), msg.payload.size());
        const char* function = msg.source.funcname ? msg.source.funcname : "";
        if (format_ == Format::Csv) {
            // Date;Time;Severity;TID;This;Function;Message - no object
            // writes through this log, so This is always 0.
            std::strftime(date, sizeof date, "%Y/%m/%d", &tm);
            std::string quoted;
            quoted.reserve(text.size() + 2);
            // CSV quoting doubles each quote: He said "hi" becomes He said ""hi"" inside the outer
            // quotes.
            for (char c : text) {
                if (c == '"') quoted += '"';
                quoted += c;
            }
            std::fprintf(file_, "%s;%s.%03lld;%s;%zu;0;%s@%d;\"%s\"\n", date, clock,
                         static_cast<long long>(millis), severityName(msg.level), msg.thread_id,
                         function, msg.source.line, quoted.c_str());
        } else {
            std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
            std::fprintf(file_, "%s %s.%03lld %-5s [%zu] [%s@%d] %s\n", date, clock,
                         static_cast<long long>(millis), severityName(msg.level), msg.thread_id,
                         function, msg.source.line, text.c_str());
        }
    }
    void flush_() override {
        if (file_) std::fflush(file_);
    }

private:
    void open() {
        // Only root and its group read the log, whatever the umask (0 in
        // daemon mode); no program the daemon starts inherits it.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
        if (fd < 0) return;
        file_ = ::fdopen(fd, "a");
        if (file_ == nullptr) {
            ::close(fd);
            return;
        }
        struct stat opened {};
        // The header is written only into an empty file, so reopening or restarting with an
        // existing CSV does not repeat it.
        if (format_ == Format::Csv && ::fstat(fd, &opened) == 0 && opened.st_size == 0) {
            std::fputs("Date;Time;Severity;TID;This;Function;Message\n", file_);
        }
    }
    void close() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }

    std::string path_;
    Format format_;
    std::FILE* file_ = nullptr;
};

std::mutex setupMutex;
std::shared_ptr<FileSink> sink;
std::shared_ptr<spdlog::logger> logger;

}  // namespace

Format formatForPath(const std::string& path) {
    auto dot = path.rfind('.');
    // Case-sensitive suffix test: "trace.CSV" or "csv" with no dot both give Text.
    if (dot != std::string::npos && path.compare(dot, std::string::npos, ".csv") == 0) {
        return Format::Csv;
    }
    return Format::Text;
}

void initLog(const std::string& path, Severity max) {
    std::lock_guard<std::mutex> lock(setupMutex);
    // Replaces any earlier sink and logger; the old ones are destroyed once the last shared_ptr to
    // them is gone.
    sink = std::make_shared<FileSink>(path, formatForPath(path));
    logger = std::make_shared<spdlog::logger>("vorn-ulmar", sink);
    // The logger filters nothing and flushes after each record, so each line is written to the
    // file as soon as it is logged.
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::trace);
    maxSeverity.store(max, std::memory_order_relaxed);
}

void reopenLog() {
    std::lock_guard<std::mutex> lock(setupMutex);
    if (sink) sink->reopen();
}

void shutdownLog() {
    std::lock_guard<std::mutex> lock(setupMutex);
    // Stored before the logger is dropped, so the limit already reads none while the logger is
    // reset.
    maxSeverity.store(none, std::memory_order_relaxed);
    logger.reset();
    sink.reset();
}

Record::~Record() {
    // The logger is copied under the lock so that a concurrent shutdownLog cannot destroy it
    // mid-call, while the write itself happens outside the lock.
    std::shared_ptr<spdlog::logger> target;
    {
        std::lock_guard<std::mutex> lock(setupMutex);
        target = logger;
    }
    if (!target) return;
    auto text = stream_.str();
    // The "{}" pattern keeps braces in the text from being read as format fields.
    target->log(spdlog::source_loc{"", line_, function_}, toSpdlog(severity_), "{}", text);
}

}  // namespace vornLog
