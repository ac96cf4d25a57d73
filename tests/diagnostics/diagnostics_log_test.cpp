#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "diagnostics/diagnostics_log.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

std::filesystem::path log_file(const TempDir& dir) { return dir / "logs" / "app-diagnostics.log"; }

TEST(DiagnosticsLine, TimeIsUtcToTheSecond) {
  EXPECT_EQ(format_diagnostic_line(0, "app_start", "version=1.1.3"),
            "1970-01-01T00:00:00Z app_start version=1.1.3");
  EXPECT_EQ(format_diagnostic_line(951782400, "k", "d"), "2000-02-29T00:00:00Z k d");
  EXPECT_EQ(format_diagnostic_line(253402300799, "k", "d"), "9999-12-31T23:59:59Z k d");
  EXPECT_EQ(format_diagnostic_line(-5, "k", "d"), "1970-01-01T00:00:00Z k d");
}

TEST(DiagnosticsLine, LongLinesAreCutOnACharacterBoundary) {
  const std::string prefix = format_diagnostic_line(0, "k", "");
  // 20,000 ASCII bytes: 16,372 bytes of the record and the mark.
  std::string cut = format_diagnostic_line(0, "k", std::string(20000, 'x'));
  EXPECT_EQ(cut.size(), 16384u);
  EXPECT_EQ(cut.substr(16372), " [truncated]");
  // A line of exactly 16,384 bytes is kept whole.
  std::string exact = format_diagnostic_line(0, "k", std::string(16384 - prefix.size(), 'y'));
  EXPECT_EQ(exact.size(), 16384u);
  EXPECT_EQ(exact.find("[truncated]"), std::string::npos);
  // A three-byte character spanning byte 16,372 moves the cut to its start.
  std::string detail(16371 - prefix.size(), 'z');
  detail += "\xE2\x82\xAC";
  detail += std::string(100, 'z');
  std::string moved = format_diagnostic_line(0, "k", detail);
  EXPECT_EQ(moved.size(), 16371u + 12u);
  EXPECT_EQ(moved.substr(16371), " [truncated]");
}

TEST(DiagnosticsSwitch, FlagFileAndVerboseFlag) {
  struct Case {
    std::optional<std::string> flag;
    bool verbose;
    bool enabled;
  };
  const Case cases[] = {
      {" true\n", false, true},     {"TRUE", false, false}, {"false", true, true},
      {std::nullopt, false, false}, {"\xff", false, false}, {"true", false, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.flag) write_file(dir / "app-diagnostics-enabled", *c.flag);
    DiagnosticsLog log;
    log.init(dir.path(), c.verbose);
    EXPECT_EQ(log.enabled(), c.enabled) << c.flag.value_or("(none)");
  }
}

TEST(DiagnosticsSwitch, VerboseKeepsItOnAndTheChoiceIsStillSaved) {
  TempDir dir;
  DiagnosticsLog log;
  log.init(dir.path(), true);
  EXPECT_TRUE(log.set_enabled(false));
  EXPECT_TRUE(log.enabled());
  EXPECT_EQ(read_file(dir / "app-diagnostics-enabled"), "false");
}

TEST(DiagnosticsSwitch, BeforeInitNothingIsWritten) {
  DiagnosticsLog log;
  EXPECT_FALSE(log.set_enabled(true));
  EXPECT_TRUE(log.enabled());
  EXPECT_EQ(log.log_path(), std::nullopt);
  log.record("k", "d");  // no folder known: dropped
}

TEST(DiagnosticsLog, OffWritesNothingAtAll) {
  TempDir dir;
  DiagnosticsLog log;
  log.init(dir.path(), false);
  log.record("app_start", "version=1");
  EXPECT_FALSE(std::filesystem::exists(dir / "logs"));
}

TEST(DiagnosticsLog, RotatesAtTheLimitNotBefore) {
  TempDir dir;
  DiagnosticsLog log;
  log.init(dir.path(), true);
  std::filesystem::create_directories(dir / "logs");
  std::filesystem::path previous = log_file(dir);
  previous += ".1";

  write_file(log_file(dir), std::string(kDiagnosticsRotationBytes - 1, 'a'));
  write_file(previous, "older");
  log.record_at(0, "k", "appended");
  EXPECT_GT(std::filesystem::file_size(log_file(dir)), kDiagnosticsRotationBytes);
  EXPECT_EQ(read_file(previous), "older");

  write_file(log_file(dir), std::string(kDiagnosticsRotationBytes, 'b'));
  log.record_at(0, "k", "rotated");
  EXPECT_EQ(read_file(log_file(dir)), "1970-01-01T00:00:00Z k rotated\n");
  EXPECT_EQ(std::filesystem::file_size(previous), kDiagnosticsRotationBytes);
}

TEST(DiagnosticsLog, ConcurrentWritersNeverTearALine) {
  TempDir dir;
  DiagnosticsLog log;
  log.init(dir.path(), true);
  constexpr int kThreads = 8, kRecords = 200;
  std::vector<std::thread> writers;
  writers.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&log, t] {
      for (int i = 0; i < kRecords; ++i) {
        log.record_at(0, "k",
                      "thread=" + std::to_string(t) + " i=" + std::to_string(i) + " " +
                          std::string(1000, static_cast<char>('a' + t)));
      }
    });
  }
  for (auto& writer : writers) writer.join();
  std::istringstream lines(read_file(log_file(dir)));
  std::string line;
  std::set<std::string> seen;
  while (std::getline(lines, line)) {
    std::size_t at = line.find("thread=");
    ASSERT_NE(at, std::string::npos);
    char fill = static_cast<char>('a' + (line[at + 7] - '0'));
    EXPECT_EQ(line.substr(line.size() - 1000), std::string(1000, fill));
    seen.insert(line.substr(at, line.find(' ', line.find(" i=") + 1) - at));
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kRecords));
}

}  // namespace
}  // namespace vellumark
