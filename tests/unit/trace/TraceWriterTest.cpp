// The trace file's writer when the disk cannot keep up: lines that find no
// room are dropped and counted, and the count is written into the file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>

#include "trace/TraceWriter.h"

namespace {

TEST(TraceWriter, DropsAndCountsWhatFindsNoRoom) {
    // A FIFO nobody reads yet stands for a disk that has stopped.
    const std::string path = ::testing::TempDir() + "trace_fifo_" + std::to_string(getpid());
    ::unlink(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    constexpr int kLines = 150;  // of about 1 KB: more than the FIFO and the buffer hold
    const std::string payload(999, 'x');
    vornTrace::TraceWriter writer(path, 1024);
    ASSERT_TRUE(writer.Opened());
    for (int i = 0; i < kLines; ++i)
        writer.Line(payload);
    const uint64_t dropped = writer.Dropped();
    EXPECT_GT(dropped, 0u);

    std::string content;
    std::thread drain([&] {
        ::fcntl(reader, F_SETFL, 0);
        char buffer[65536];
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            content.append(buffer, static_cast<size_t>(n));
    });
    writer.Close();
    drain.join();
    ::close(reader);
    ::unlink(path.c_str());

    uint64_t written = 0;
    uint64_t counted = 0;
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        if (line == payload)
            ++written;
        else if (line.rfind("# dropped ", 0) == 0)
            counted += std::stoull(line.substr(10));
        else
            ADD_FAILURE() << line;
    }
    EXPECT_EQ(counted, dropped);
    EXPECT_EQ(written + counted, static_cast<uint64_t>(kLines));
}

TEST(TraceWriter, AFileThatCannotBeOpenedSaysWhy) {
    vornTrace::TraceWriter writer("/nonexistent-directory/trace");
    EXPECT_FALSE(writer.Opened());
    EXPECT_EQ(writer.Error(), "No such file or directory");
    writer.Line("ignored");
    writer.Close();
}

}  // namespace
