/*
 * Checks that running a repository operation logs its start, the moment the store is ready and its
 * outcome, whether the operation returns a value, returns an error or throws. The log belongs to
 * the whole process, so it is switched on once and read back after all three runs, with the
 * operation name telling the runs apart.
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "commands/repository_lifecycle.h"
#include "diagnostics/diagnostics_log.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

// The process-wide log, switched on once for this test binary.
std::filesystem::path enable_process_log() {
  // Static, so the folder outlives the call and every caller gets the same log. It must be built
  // before the initialiser below uses its path.
  static testing::TempDir dir;
  static bool initialised = [] {
    init_app_diagnostics(dir.path(), true);
    return true;
  }();
  (void)initialised;
  return dir / "logs" / "app-diagnostics.log";
}

std::vector<std::string> records_of(const std::string& log, const std::string& operation) {
  std::vector<std::string> found;
  // The space after the name stops it from matching a longer one that merely starts the same, and
  // the captured group leaves out whatever the log writes before the operation.
  std::regex line("repository_operation (operation=" + operation + " [^\n]*)");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
       ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

TEST(RepositoryLifecycle, RecordsStartStoreAndOutcome) {
  auto log = enable_process_log();
  AppState state;
  auto ok = run_repository_lifecycle(
      "open", state, [](RepositorySettingsStore&) -> CommandOutcome { return "null"; });
  EXPECT_EQ(ok, CommandOutcome("null"));
  auto failed = run_repository_lifecycle(
      "bootstrap", state,
      [](RepositorySettingsStore&) -> CommandOutcome { return std::unexpected("Git failed: x"); });
  EXPECT_EQ(failed, CommandOutcome(std::unexpected("Git failed: x")));
  // The exception must reach the caller, and the log must still get its closing record.
  EXPECT_THROW((void)run_repository_lifecycle("save_session", state,
                                              [](RepositorySettingsStore&) -> CommandOutcome {
                                                throw std::runtime_error("boom");
                                              }),
               std::runtime_error);

  std::string text = testing::read_file(log);
  const std::regex finished_success(
      "operation=open phase=finished duration_ms=[0-9]+ outcome=success");
  auto open = records_of(text, "open");
  // Holds only while nothing else in this process logs an "open" operation.
  ASSERT_EQ(open.size(), 3u);
  EXPECT_EQ(open[0], "operation=open phase=started");
  EXPECT_EQ(open[1], "operation=open phase=store_ready");
  EXPECT_TRUE(std::regex_match(open[2], finished_success)) << open[2];
  // A returned error and a thrown exception end in the same outcome.
  for (const char* operation : {"bootstrap", "save_session"}) {
    auto records = records_of(text, operation);
    ASSERT_EQ(records.size(), 3u) << operation;
    EXPECT_NE(records[2].find(" outcome=error"), std::string::npos) << records[2];
  }
}

}  // namespace
}  // namespace vellumark
