// The log file's two layouts, record by record: tools that read the CSV file
// rely on its exact columns.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "server/log/Log.h"

namespace {

// mkdtemp needs a writable pattern ending in XXXXXX, hence data(). shutdownLog runs before the
// read so the record is written out, and the directory is removed afterwards.
std::string writeOneRecord(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / "log-layout-XXXXXX").string();
    const std::string directory = ::mkdtemp(pattern.data());
    const std::string path = directory + "/" + name;
    vornLog::initLog(path, vornLog::info);
    LOGI << "say \"hi\"; twice \"\"";
    vornLog::shutdownLog();
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(directory);
    return content;
}

TEST(LogLayout, CsvAndTextRecords) {
    struct Row {
        const char* file;
        const char* layout;
    };
    // Only the file name's extension differs between rows, and it picks the layout. The CSV file
    // begins with a header line and quotes the message with its inner quotes doubled, while the
    // text file writes the message as is. regex_match covers the whole content, so nothing else
    // may be in either file.
    const Row rows[] = {
        {"service.csv",
         R"(Date;Time;Severity;TID;This;Function;Message\n)"
         R"(\d{4}/\d{2}/\d{2};\d{2}:\d{2}:\d{2}\.\d{3};INFO;\d+;0;writeOneRecord@\d+;)"
         R"("say ""hi""; twice """""\n)"},
        {"service.log",
         R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} INFO  \[\d+\] \[writeOneRecord@\d+\] )"
         R"(say "hi"; twice ""\n)"},
    };
    for (const Row& row : rows) {
        const std::string content = writeOneRecord(row.file);
        EXPECT_TRUE(std::regex_match(content, std::regex(row.layout))) << row.file << ":\n" << content;
    }
}

TEST(LogLayout, FileIsPrivateWhateverTheUmask) {
    // With umask 0 nothing masks the mode, so 0640 must come from the log layer itself. The stat
    // after reopenLog checks that the reopened file has it too.
    const mode_t previous = ::umask(0);
    std::string pattern = (std::filesystem::temp_directory_path() / "log-mode-XXXXXX").string();
    const std::string directory = ::mkdtemp(pattern.data());
    const std::string path = directory + "/service.log";
    vornLog::initLog(path, vornLog::info);
    LOGI << "one";
    vornLog::reopenLog();
    struct stat created {};
    ASSERT_EQ(::stat(path.c_str(), &created), 0);
    vornLog::shutdownLog();
    ::umask(previous);
    std::filesystem::remove_all(directory);
    EXPECT_EQ(created.st_mode & 07777, 0640u);
}

}  // namespace
