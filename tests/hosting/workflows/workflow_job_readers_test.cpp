// GitHub's job and step records are read strictly: a wrong member fails the whole answer,
// and what passes is written with the interface's keys.
#include "hosting/workflows/workflow_job_readers.h"

#include <gtest/gtest.h>

#include "hosting/sample_run_record.h"
#include "hosting/workflows/run_details_records.h"

namespace vellumark::hosting {
namespace {

// The valid starting point that the tests below damage one member at a time. It has no
// completed_at, which must be tolerated for a job still in progress, and its run_id of 42 has to
// equal the run passed to the reader.
Json job_record() {
  return Json::parse(R"({"id": 9, "run_id": 42, "name": "build", "status": "in_progress",
    "conclusion": null, "started_at": "2026-01-02T03:04:07Z",
    "html_url": "https://github.com/octo/app/actions/runs/42/job/9",
    "steps": [{"name": "Set up job", "number": 1, "status": "completed",
               "conclusion": "success", "started_at": "a", "completed_at": "b"}]})");
}

// Comparing the whole encoded text fixes key names, key order and nulls at once, so renaming or
// moving a field in these records shows up here.
TEST(WorkflowJobReaders, ARunPassesWithEveryMemberUnderItsInterfaceKey) {
  HostingRunDetails details;
  details.run = read_workflow_run(sample_run_record()).value();
  details.jobs = {read_workflow_job(job_record(), 42).value()};
  details.jobsComplete = true;
  // The job's completedAt is null because the sample has no such member, and its run_id is checked
  // on reading but not written. The step times "a" and "b" come through unchanged, so they are
  // carried as plain text and not parsed as dates. The two source members show what is written
  // when nobody has filled them.
  EXPECT_EQ(records::encode(details).value(),
            R"({"run":{"id":42,"runAttempt":2,"workflowId":7,"event":"push",)"
            R"("status":"completed","conclusion":"success","branch":"main",)"
            R"("createdAt":"2026-01-02T03:04:05Z","startedAt":"2026-01-02T03:04:06Z",)"
            R"("updatedAt":"2026-01-02T03:05:00Z",)"
            R"("url":"https://github.com/octo/app/actions/runs/42"},)"
            R"("jobs":[{"id":9,"name":"build","status":"in_progress","conclusion":null,)"
            R"("startedAt":"2026-01-02T03:04:07Z","completedAt":null,)"
            R"("url":"https://github.com/octo/app/actions/runs/42/job/9",)"
            R"("steps":[{"name":"Set up job","number":1,"status":"completed",)"
            R"("conclusion":"success","startedAt":"a","completedAt":"b"}]}],)"
            R"("jobsComplete":true,"workflowSource":null,"reusableWorkflowSources":{}})");
}

TEST(WorkflowJobReaders, AJobOrStepFailsOnAnyMistypedMember) {
  struct Case {
    const char* patch;
    const char* failure;
  };
  // In a merge patch null removes a member, so the rows with null test an absent one, and an array
  // replaces the old one whole. A required member of the wrong type is reported as missing, as
  // with the id "9", while a wrong optional one such as conclusion is called unexpected. A step
  // number of -1 counts as missing too.
  const Case cases[] = {
      {R"({"run_id": 43})", "GitHub returned an unexpected workflow job run ID."},
      {R"({"run_id": null})", "GitHub workflow job was missing run_id."},
      {R"({"steps": {}})", "GitHub returned an unexpected workflow steps shape."},
      {R"({"steps": "none"})", "GitHub returned an unexpected workflow steps shape."},
      {R"({"id": "9"})", "GitHub workflow job was missing id."},
      {R"({"name": null})", "GitHub workflow job was missing name."},
      {R"({"status": 1})", "GitHub workflow job was missing status."},
      {R"({"conclusion": 0})", "GitHub returned an unexpected workflow job conclusion."},
      {R"({"started_at": true})", "GitHub returned an unexpected workflow job started_at."},
      {R"({"completed_at": 1})", "GitHub returned an unexpected workflow job completed_at."},
      {R"({"html_url": []})", "GitHub returned an unexpected workflow job html_url."},
      {R"({"steps": [{"number": 1, "status": "queued"}]})",
       "GitHub workflow step was missing name."},
      {R"({"steps": [{"name": "a", "number": -1, "status": "queued"}]})",
       "GitHub workflow step was missing number."},
      {R"({"steps": [{"name": "a", "number": 1}]})", "GitHub workflow step was missing status."},
      {R"({"steps": [{"name": "a", "number": 1, "status": "q", "conclusion": 2}]})",
       "GitHub returned an unexpected workflow step conclusion."},
      {R"({"steps": [{"name": "a", "number": 1, "status": "q", "completed_at": {}}]})",
       "GitHub returned an unexpected workflow step completed_at."},
  };
  for (const Case& c : cases) {
    // A fresh record for each row keeps an earlier patch from causing a later failure.
    Json job = job_record();
    job.merge_patch(Json::parse(c.patch));
    EXPECT_EQ(read_workflow_job(job, 42).error(), c.failure) << c.patch;
  }
  // A mistyped step fails the job before the job's own members are looked at.
  Json job = job_record();
  // The null removes id, so two members are wrong at once and the message reveals which is checked
  // first. Moving the steps check behind the others would change the error reported here.
  job.merge_patch(Json::parse(R"({"id": null, "steps": {}})"));
  EXPECT_EQ(read_workflow_job(job, 42).error(),
            "GitHub returned an unexpected workflow steps shape.");
}

TEST(WorkflowJobReaders, AJobWithoutStepsHasAnEmptyStepList) {
  Json absent = job_record();
  // A missing member cannot be written as a value in the loop below, so this third form of "no
  // steps" gets its own record.
  absent.erase("steps");
  for (const Json& steps : {Json(nullptr), Json::array()}) {
    Json job = job_record();
    job["steps"] = steps;
    EXPECT_TRUE(read_workflow_job(job, 42).value().steps.empty()) << steps.dump();
  }
  EXPECT_TRUE(read_workflow_job(absent, 42).value().steps.empty());
}

// The count is checked before the list, so an array in place of the page object is reported as a
// missing total_count. One job from another run fails the page even when the job before it is
// valid.
TEST(WorkflowJobReaders, AJobsPageNeedsItsCountAndListAndFailsOnAnyJobOfAnotherRun) {
  struct Case {
    Json page;
    const char* failure;
  };
  Json other_run = job_record();
  // The suffix makes nlohmann store an unsigned number, the kind that parsing gives for a
  // non-negative integer, so the altered record still looks like a parsed answer.
  other_run["run_id"] = 41u;
  const Case cases[] = {
      {Json::parse(R"({"jobs": []})"), "GitHub run jobs response was missing total_count."},
      {Json::parse(R"({"total_count": -1, "jobs": []})"),
       "GitHub run jobs response was missing total_count."},
      {Json::parse(R"({"total_count": 1})"), "GitHub run jobs response was missing jobs."},
      {Json::parse(R"({"total_count": 1, "jobs": {}})"),
       "GitHub run jobs response was missing jobs."},
      {Json::array(), "GitHub run jobs response was missing total_count."},
      {Json{{"total_count", 2u}, {"jobs", {job_record(), other_run}}},
       "GitHub returned an unexpected workflow job run ID."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_run_jobs_page(c.page, 42).error(), c.failure) << c.page.dump();
  }
  // One job against a total of 150 is no error at this level. The reader returns both figures, and
  // comparing them across pages is left to its caller.
  RunJobsPage page =
      read_run_jobs_page(Json{{"total_count", 150u}, {"jobs", {job_record()}}}, 42).value();
  EXPECT_EQ(page.totalCount, 150u);
  EXPECT_EQ(page.jobs.size(), 1u);
}

}  // namespace
}  // namespace vellumark::hosting
