#include "hosting/job_log.h"

#include <gtest/gtest.h>

#include "configuration/tool_config.h"
#include "hosting/github_host.h"
#include "hosting_test_support.h"

namespace vellumark::testing {
namespace {

using hosting::query_hosting_job_log_work;

class JobLogTest : public WithStandInGh {
 protected:
  // The full argument list the query must produce for run 12 and job 34 of octo/hello; these
  // values have to stay in step with the call in log().
  const std::vector<std::string> log_call{"run", "view",  "12",     "--job",
                                          "34",  "--log", "--repo", "octo/hello"};
  hosting::GhResult<hosting::HostingJobLog> log() {
    return query_hosting_job_log_work("octo/hello", 12, 34);
  }
};

const std::string kSupported = "supported: GitHub returned a bounded plain-text job log.";
const std::string kUnverified =
    "unverified: Job logs could not be verified; check run state, access, network, or log "
    "retention.";

TEST_F(JobLogTest, OnlyTheLastSixtyFourKibibytesAreKept) {
  struct Case {
    std::string name;
    GhResponse response;
    std::string text;
    bool truncated;
  };
  const std::string two_byte = "\xC3\xA9";  // U+00E9
  // The limit is 65,536 bytes. "a" plus 65,535 fill bytes fits exactly; "ab" plus the same fill is
  // 65,537, so the "a" is dropped and the flag set. In the cut character case the lone byte A9
  // becomes the three bytes of U+FFFD, so the returned text is 65,538 bytes, slightly over the
  // limit.
  const std::vector<Case> cases{
      {"empty", {}, "", false},
      {"exactly the tail", GhResponse().out("a").out_fill(65'535), "a" + std::string(65'535, 'x'),
       false},
      {"one byte more", GhResponse().out("ab").out_fill(65'535), "b" + std::string(65'535, 'x'),
       true},
      // The cut falls inside a two-byte character: its second byte alone starts the tail.
      {"a cut character", GhResponse().out(two_byte).out_fill(65'535),
       "\xEF\xBF\xBD" + std::string(65'535, 'x'), true},
      {"a long log", GhResponse().out("start").out_fill(3'000'000, "end\n"),
       std::string(65'532, 'x') + "end\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gh_.clear_responses();
    gh_.respond(log_call, c.response);
    auto answer = log();
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->text, c.text);
    EXPECT_EQ(answer->truncated, c.truncated);
    EXPECT_EQ(gh_evidence("gh_workflow_job_log"), kSupported);
  }
  EXPECT_EQ(gh_.argvs().front(), log_call);
  // One record per attempt, keyed by the located gh at its version line.
  std::vector<ToolCapabilityRecord> records = tool_capability_records();
  // Five runs leave a single record, so a later attempt takes the place of the earlier one instead
  // of adding to it.
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].executable, gh());
  EXPECT_EQ(records[0].version, "gh version 2.63.0 (2024-11-27)");
}

TEST_F(JobLogTest, FailuresAreToldApartByWhatGhPrinted) {
  struct Case {
    std::string name;
    GhResponse response;
    std::string message;
    std::string evidence;
  };
  // The wording is matched without regard to letter case, as "Unknown Flag" shows. A run that is
  // killed fails even though it had log output, and that output is not returned.
  const std::vector<Case> cases{
      {"an old gh", GhResponse().err("Unknown Flag: --log").exit(1),
       "This GitHub CLI does not support job log viewing.",
       "unsupported: GitHub CLI does not support the job log command."},
      {"an unknown command", GhResponse().err("unknown command \"view\"").exit(1),
       "This GitHub CLI does not support job log viewing.",
       "unsupported: GitHub CLI does not support the job log command."},
      {"a silent failure", GhResponse().exit(1),
       "GitHub could not return this job log. It may still be running, expired, or inaccessible.",
       kUnverified},
      {"killed after a log", GhResponse().out("log\n").killed_by(9),
       "GitHub could not return this job log. It may still be running, expired, or inaccessible.",
       kUnverified},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gh_.clear_responses();
    gh_.respond(log_call, c.response);
    EXPECT_EQ(log(), std::unexpected(c.message));
    EXPECT_EQ(gh_evidence("gh_workflow_job_log"), c.evidence);
  }
}

TEST_F(JobLogTest, AJobLogPastItsDeadlineIsEnded) {
  // A short deadline against a long delay makes the deadline end the run; the fixture's destructor
  // takes the override away again.
  hosting::override_gh_deadlines(hosting::GhDuration(150));
  gh_.respond(log_call, GhResponse().out("log\n").delay(30'000));
  EXPECT_EQ(log(), std::unexpected(std::string("GitHub job log request timed out.")));
  // A timeout says nothing about what gh can do, so it counts as unverified and not as
  // unsupported.
  EXPECT_EQ(gh_evidence("gh_workflow_job_log"), kUnverified);
}

TEST_F(JobLogTest, WithoutAGhNothingRunsAndNothingIsRecorded) {
  const std::string not_found = "GitHub CLI was not found. Install gh and sign in to GitHub.";
  // A configured gh that is gone finds nothing, though a gh is on the search path.
  std::string configured = (home_ / "gone" / "gh").string();
  ASSERT_TRUE(update_tool_config([&](ToolConfig& config) { config.gh_path = configured; }));
  EXPECT_EQ(log(), std::unexpected(not_found));
  ASSERT_TRUE(update_tool_config([](ToolConfig& config) { config.gh_path.reset(); }));
  std::filesystem::remove(gh_.program());
  EXPECT_EQ(log(), std::unexpected(not_found));
  EXPECT_EQ(hosting::gh_not_found_message(), not_found);
  // Counts the records of all tools and capabilities, so a stray record under another name would
  // fail here too.
  EXPECT_EQ(evidence_count(), 0U);
  EXPECT_TRUE(gh_.calls(true).empty());
}

}  // namespace
}  // namespace vellumark::testing
