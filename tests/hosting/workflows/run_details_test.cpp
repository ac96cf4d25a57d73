// A run's details over the stand-in gh: the run and its latest jobs read whole or not at all,
// and the workflow files fetched only where they can be named safely.
#include "hosting/workflows/run_details.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hosting/hosting_test_support.h"

namespace vellumark::testing {
namespace {

using nlohmann::json;
using Argv = std::vector<std::string>;

// Forty hex digits, the length of a SHA-1 commit id, which is the form that lets workflow files be
// fetched.
const std::string kRunHead(40, 'c');
const Argv kRun{"api", "repos/octo/hello/actions/runs/42"};

// The page number is part of the key, so each page needs its own answer, and a request for an
// unexpected page shows up in the call log.
Argv jobs_call(int page) {
  return {"api", "repos/octo/hello/actions/runs/42/jobs?filter=latest&per_page=100&page=" +
                     std::to_string(page)};
}

// Asks for the file's raw text rather than a JSON wrapper, at a given commit. Its "-H" in second
// place also sets these calls apart from the run and jobs calls, which the prefix answer further
// down makes use of.
Argv file_call(const std::string& path, const std::string& commit = kRunHead) {
  return {"api", "-H", "Accept: application/vnd.github.raw+json",
          "repos/octo/hello/contents/" + path + "?ref=" + commit};
}

// The path carries an "@refs/heads/main" suffix that must be cut off before the file is requested;
// the commit comes from head_sha, not from that suffix.
json run_record(std::uint64_t id = 42) {
  return {{"id", id},
          {"run_attempt", 1},
          {"workflow_id", 7},
          {"event", "workflow_dispatch"},
          {"status", "completed"},
          {"conclusion", "failure"},
          {"head_branch", "main"},
          {"head_sha", kRunHead},
          {"path", ".github/workflows/ci.yml@refs/heads/main"},
          {"created_at", "2026-01-02T03:04:05Z"},
          {"run_started_at", "2026-01-02T03:04:06Z"},
          {"updated_at", "2026-01-02T03:09:00Z"},
          {"html_url", "https://github.com/octo/hello/actions/runs/42"}};
}

// The times are plain letters and the address is null, and such a job is still accepted, so the
// tests that use it show that job times are not checked as dates. The run_id must equal the run
// asked for.
json job_record(std::uint64_t id, std::uint64_t run_id = 42) {
  return {{"id", id},
          {"run_id", run_id},
          {"name", "job " + std::to_string(id)},
          {"status", "completed"},
          {"conclusion", "success"},
          {"started_at", "a"},
          {"completed_at", "b"},
          {"html_url", nullptr},
          {"steps", json::array()}};
}

// The total is independent of the count, so a page can claim more jobs than it holds. With a count
// of 0 the first id is not used.
std::string jobs_page(std::uint64_t first, int count, int total) {
  json jobs = json::array();
  for (int i = 0; i < count; ++i) jobs.push_back(job_record(first + static_cast<std::uint64_t>(i)));
  return json{{"total_count", total}, {"jobs", jobs}}.dump();
}

class RunDetails : public WithStandInGh {
 protected:
  // Sources are off unless a test asks for them, so the job tests need no file answers.
  hosting::GhResult<hosting::HostingRunDetails> details(bool include_sources = false) {
    return hosting::query_hosting_run_details_work("octo/hello", 42, include_sources);
  }
};

TEST_F(RunDetails, JobsAreCollectedUntilTheTotalOrAnEmptyPage) {
  struct Case {
    std::string name;
    std::vector<std::string> pages;
    std::size_t jobs;
    bool complete;
  };
  // Paging stops once the jobs collected reach the total: 100 of 100 needs no second request
  // although the page is full. With 150 claimed, page 2 is asked for; 50 more jobs complete the
  // list, while an empty page ends it with 100 jobs marked incomplete. A total of 0 is complete at
  // once.
  const std::vector<Case> cases{
      {"two of two", {jobs_page(1, 2, 2)}, 2, true},
      {"a hundred of a hundred", {jobs_page(1, 100, 100)}, 100, true},
      {"a hundred of 150, then an empty page",
       {jobs_page(1, 100, 150), jobs_page(0, 0, 150)},
       100,
       false},
      {"150 over two pages", {jobs_page(1, 100, 150), jobs_page(101, 50, 150)}, 150, true},
      {"none", {jobs_page(0, 0, 0)}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gh_.clear_responses();
    // The log has to be emptied for each case too, or the calls of earlier cases would break the
    // exact comparison below.
    gh_.clear_calls();
    gh_.respond_json(kRun, run_record().dump());
    std::vector<Argv> expected_calls{kRun};
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      gh_.respond_json(jobs_call(static_cast<int>(i) + 1), c.pages[i]);
      expected_calls.push_back(jobs_call(static_cast<int>(i) + 1));
    }
    auto read = details();
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->run.id, 42U);
    EXPECT_EQ(read->jobs.size(), c.jobs);
    EXPECT_EQ(read->jobsComplete, c.complete);
    EXPECT_EQ(read->workflowSource, std::nullopt);
    EXPECT_TRUE(read->reusableWorkflowSources.entries.empty());
    EXPECT_EQ(gh_.argvs(), expected_calls);  // no workflow file asked for
    EXPECT_EQ(gh_evidence("gh_workflow_run_details"),
              "supported: GitHub run, job, and step fields passed validation.");
  }
}

TEST_F(RunDetails, AnAnswerOfAnotherRunOrJobFailsTheWholeDetails) {
  const std::string shape = "unsupported: GitHub returned an unexpected run detail response shape.";
  // The first job is good and the second belongs to run 41. The good one must not be returned on
  // its own.
  json other_job_page = {{"total_count", 2}, {"jobs", {job_record(1), job_record(2, 41)}}};
  json bad_steps = job_record(1);
  bad_steps["steps"] = json::object();
  json numeric_conclusion = job_record(1);
  numeric_conclusion["conclusion"] = 1;
  struct Case {
    std::string name;
    json run;
    // Left empty where the run record alone must end the query, so no jobs answer is set up for
    // that case.
    std::optional<json> page;
    std::string failure;
    std::string evidence;
  };
  const std::vector<Case> cases{
      {"another run", run_record(43), std::nullopt,
       "GitHub returned an unexpected workflow run ID.", shape},
      {"a job of another run", run_record(), other_job_page,
       "GitHub returned an unexpected workflow job run ID.", shape},
      {"steps as an object", run_record(), json{{"total_count", 1}, {"jobs", {bad_steps}}},
       "GitHub returned an unexpected workflow steps shape.", shape},
      {"a numeric job conclusion", run_record(),
       json{{"total_count", 1}, {"jobs", {numeric_conclusion}}},
       "GitHub returned an unexpected workflow job conclusion.", shape},
      {"no jobs list", run_record(), json{{"total_count", 1}},
       "GitHub run jobs response was missing jobs.", shape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gh_.clear_responses();
    gh_.respond_json(kRun, c.run.dump());
    if (c.page) gh_.respond_json(jobs_call(1), c.page->dump());
    // Sources are requested although no file answer exists, so the fault in the run or its jobs
    // has to decide the result.
    EXPECT_EQ(details(true), std::unexpected(c.failure));
    EXPECT_EQ(gh_evidence("gh_workflow_run_details"), c.evidence);
  }
  // A failed request is unverified, not a shape fault.
  gh_.clear_responses();
  gh_.respond(kRun, GhResponse().exit(1));
  EXPECT_FALSE(details().has_value());
  EXPECT_EQ(gh_evidence("gh_workflow_run_details"),
            "unverified: Run details could not be verified; check sign-in, access, network, or "
            "rate limits.");
}

// A run is read more leniently than a job here: a numeric conclusion becomes null on the run, but
// the same fault in a job fails the whole details, as the test above shows.
TEST_F(RunDetails, ARunsConclusionOfAnotherTypeIsNull) {
  json run = run_record();
  run["conclusion"] = 3;
  gh_.respond_json(kRun, run.dump());
  gh_.respond_json(jobs_call(1), jobs_page(1, 1, 1));
  EXPECT_EQ(details().value().run.conclusion, std::nullopt);
}

TEST_F(RunDetails, WorkflowSourcesComeFromTheRunsCommitWithAtMostEightReusables) {
  std::string ci = "jobs:\n";
  // Reusables in this order: a, a again, one that cannot be fetched (twice), then b to j.
  for (const char* name : {"a", "a", "gone", "gone", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) {
    // Repeated names give repeated job keys in this text, and each "uses" line still has to be
    // seen, since the second "gone" is expected to cause a second request.
    ci += std::string("  ") + name + ":\n    uses: ./.github/workflows/" + name + ".yml\n";
  }
  gh_.respond_json(kRun, run_record().dump());
  gh_.respond_json(jobs_call(1), jobs_page(1, 1, 1));
  gh_.respond(file_call(".github/workflows/ci.yml"), GhResponse().out(ci));
  // A reusable file that cannot be fetched is left out of the result without failing the details.
  gh_.respond(file_call(".github/workflows/gone.yml"), GhResponse().err("HTTP 404").exit(1));
  // Answers each remaining file request. The exact answers for ci.yml and gone.yml have to win
  // over this prefix, or the 404 would never be seen.
  gh_.respond_to_prefix({"api", "-H"}, GhResponse().out("on: workflow_call\n"));
  auto read = details(true);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->workflowSource, ci);
  std::vector<std::string> keys;
  // The entries are walked in their stored order, so the comparison below also checks that the
  // sources keep the order of first use.
  for (const auto& [key, text] : read->reusableWorkflowSources.entries) {
    keys.push_back(key);
    EXPECT_EQ(text, "on: workflow_call\n");
  }
  // Eight sources are kept: a, then b to h. The second a adds nothing and gone takes up no place,
  // so i and j are the ones beyond the limit. The keys keep the leading "./" of the "uses" text,
  // while the request paths drop it.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"./.github/workflows/a.yml", "./.github/workflows/b.yml",
                                      "./.github/workflows/c.yml", "./.github/workflows/d.yml",
                                      "./.github/workflows/e.yml", "./.github/workflows/f.yml",
                                      "./.github/workflows/g.yml", "./.github/workflows/h.yml"}));
  std::vector<Argv> calls = gh_.argvs();
  // Skips the run request and its single jobs page, leaving the file requests.
  std::vector<Argv> fetched(calls.begin() + 2, calls.end());
  // Eleven requests for eight sources: the workflow itself, a once because its text is already
  // held, gone twice because a failure is not remembered, and b to h. The limit also stops the
  // fetching, so i and j are never asked for.
  EXPECT_EQ(fetched,
            (std::vector<Argv>{
                file_call(".github/workflows/ci.yml"), file_call(".github/workflows/a.yml"),
                file_call(".github/workflows/gone.yml"),
                file_call(".github/workflows/gone.yml"),  // tried again, still nothing
                file_call(".github/workflows/b.yml"), file_call(".github/workflows/c.yml"),
                file_call(".github/workflows/d.yml"), file_call(".github/workflows/e.yml"),
                file_call(".github/workflows/f.yml"), file_call(".github/workflows/g.yml"),
                file_call(".github/workflows/h.yml")}));
}

TEST_F(RunDetails, NoFileIsAskedForAtACommitOrPathOutsideThePlainForms) {
  struct Case {
    std::string name;
    std::string head_sha;
    json path;
  };
  // Each case spoils either the commit or the path and keeps the other good, so each check must
  // refuse by itself. The 64-digit commit is valid hex but not of the 40-digit form, and "../" is
  // refused even behind the right folder prefix.
  const std::vector<Case> cases{
      {"a SHA-256 commit", std::string(64, 'c'), ".github/workflows/ci.yml"},
      {"a path outside the workflows", kRunHead, "ci.yml"},
      {"a parent folder", kRunHead, ".github/workflows/../ci.yml"},
      {"no path", kRunHead, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gh_.clear_responses();
    gh_.clear_calls();
    json run = run_record();
    run["head_sha"] = c.head_sha;
    run["path"] = c.path;
    gh_.respond_json(kRun, run.dump());
    gh_.respond_json(jobs_call(1), jobs_page(1, 1, 1));
    auto read = details(true);
    // A file that cannot be named is no error: the run and its jobs are still returned, with the
    // source left null.
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->workflowSource, std::nullopt);
    // No file answer is registered, and the exact log shows that the path was refused before a
    // request was made, not after one failed.
    EXPECT_EQ(gh_.argvs(), (std::vector<Argv>{kRun, jobs_call(1)}));
  }
}

}  // namespace
}  // namespace vellumark::testing
