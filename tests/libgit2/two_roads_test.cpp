/*
 * Checks reads that try the library first and fall back to git. The tests pass small functions
 * that answer or refuse, then look at the returned result and at the record written to the
 * diagnostics log. That log is shared by the whole suite and started once before the first test,
 * so a test finds its own records by their kind.
 */
#include "libgit2/two_roads.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/diagnostics_log.h"
#include "libgit2/refusal.h"
#include "repository/repository_test_support.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

class TwoRoads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Being static, the folder outlives this function and stays in place while the tests write to
    // the log and read it.
    static testing::TempDir data;
    init_app_diagnostics(data.path(), true);
  }
  // The detail of the last record of the kind: what follows " kind ".
  static std::string last_detail(const std::string& kind) {
    auto lines = testing::diagnostics_records(*app_diagnostics_log_path(), kind);
    // Without a record the empty text makes the comparison fail, where calling back() on an empty
    // list would be undefined.
    if (lines.empty()) return "";
    const std::string& line = lines.back();
    std::string marker = " " + kind + " ";
    std::string detail = line.substr(line.find(marker) + marker.size());
    // The elapsed time is the one field a test cannot fix.
    std::size_t at = detail.find("elapsed_ms=");
    std::size_t end = detail.find(' ', at);
    // The time may stand last or be followed by more fields. "elapsed_ms=3 scope=y" becomes
    // "elapsed_ms=N scope=y", and with no blank after it the replacement runs to the end of the
    // line.
    return detail.replace(at, end == std::string::npos ? std::string::npos : end - at,
                          "elapsed_ms=N");
  }
};

Result<int> answered() { return 7; }
Result<int> refused() { return libgit2::refuse("no, thanks"); }

TEST_F(TwoRoads, TheRecordNamesTheRoadThatAnswered) {
  struct Case {
    std::string name;
    libgit2::ReadRecord record;
    bool library_answers;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"served", {.kind = "two_roads_plain"}, true, "backend=libgit2 elapsed_ms=N"},
      {"fall-back", {.kind = "two_roads_plain"}, false, "backend=cli_fallback elapsed_ms=N"},
      {"fields before the time",
       {.kind = "two_roads_fields", .fields = " scope=x"},
       false,
       "backend=cli_fallback scope=x elapsed_ms=N"},
      {"trailer and a reason kept",
       {.kind = "two_roads_reason", .trailer = " scope=y", .names_reason = true},
       false,
       "backend=cli_fallback elapsed_ms=N scope=y reason=no, thanks"},
      {"no reason when served",
       {.kind = "two_roads_reason", .trailer = " scope=y", .names_reason = true},
       true,
       "backend=libgit2 elapsed_ms=N scope=y"},
      {"a served word of its own",
       {.kind = "two_roads_candidate", .served = "libgit2_candidate"},
       true,
       "backend=libgit2_candidate elapsed_ms=N"},
  };
  // Several cases share a kind, so the last record is read directly after each call, before the
  // next case adds another one.
  for (const Case& test : cases) {
    Result<int> outcome =
        libgit2::try_library_road(test.record, test.library_answers ? answered : refused);
    EXPECT_EQ(outcome.has_value(), test.library_answers) << test.name;
    EXPECT_EQ(last_detail(std::string(test.record.kind)), test.detail) << test.name;
  }
}

TEST_F(TwoRoads, ServedFieldsMayDependOnTheAnswer) {
  const libgit2::ReadRecord record{.kind = "two_roads_order", .fields = " order=git"};
  // This function needs the answer, so it applies only when the library served: the answer 7 gives
  // "order=7", while a refusal keeps the fixed "order=git" of the record.
  auto order_of = [](int answer) { return " order=" + std::to_string(answer); };
  ASSERT_TRUE(libgit2::try_library_road(record, answered, order_of));
  EXPECT_EQ(last_detail("two_roads_order"), "backend=libgit2 order=7 elapsed_ms=N");
  ASSERT_FALSE(libgit2::try_library_road(record, refused, order_of));
  EXPECT_EQ(last_detail("two_roads_order"), "backend=cli_fallback order=git elapsed_ms=N");
}

TEST_F(TwoRoads, GitAnswersWhenTheLibraryMayNotOrRefuses) {
  // This kind is used by no other test here, so the count of its records starts at zero.
  const libgit2::ReadRecord record{.kind = "two_roads_choice"};
  int library_calls = 0;
  int git_calls = 0;
  auto library = [&]() -> Result<int> {
    ++library_calls;
    return refused();
  };
  auto git = [&]() -> Result<int> {
    ++git_calls;
    return 1;
  };
  auto records = [] {
    return testing::diagnostics_records(*app_diagnostics_log_path(), "two_roads_choice").size();
  };

  // A failed read would turn into 0, which neither function answers, so 1 means git and 7 means
  // the library.
  EXPECT_EQ(libgit2::read_two_roads(false, record, library, git).value_or(0), 1);
  EXPECT_EQ(library_calls, 0);
  EXPECT_EQ(records(), 0u) << "a read the library may not serve writes no record";

  EXPECT_EQ(libgit2::read_two_roads(true, record, library, git).value_or(0), 1);
  EXPECT_EQ(library_calls, 1);
  // The counters run on across the calls: one git run from the read without the library, and one
  // from the fall-back after the refusal.
  EXPECT_EQ(git_calls, 2);
  EXPECT_EQ(records(), 1u);

  EXPECT_EQ(libgit2::read_two_roads(true, record, answered, git).value_or(0), 7);
  EXPECT_EQ(git_calls, 2) << "git does not run after the library answered";
}

// When both ways fail, the caller gets git's error; the library's "no, thanks" does not show up in
// the result.
TEST_F(TwoRoads, AGitFailureAfterARefusalIsTheAnswer) {
  auto git = []() -> Result<int> { return std::unexpected(AppError::git_failed("git broke")); };
  Result<int> outcome = libgit2::read_two_roads(true, {.kind = "two_roads_failure"}, refused, git);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().payload(), "git broke");
}

}  // namespace
}  // namespace vellumark
