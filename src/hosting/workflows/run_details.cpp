/*
 * Gathers the details of one workflow run: the run record, its jobs page by page and, if asked,
 * the text of its workflow file and of the reusable workflows that file calls. The run and its
 * jobs are essential, and a failure there ends the query. The sources are an extra: whatever
 * cannot be fetched is left out and the query still succeeds.
 */
#include "hosting/workflows/run_details.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_evidence.h"
#include "hosting/gh_json_fields.h"
#include "hosting/github_host.h"
#include "hosting/workflows/workflow_job_readers.h"
#include "hosting/workflows/workflow_sources.h"
#include "text/utf8.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::hosting {
namespace {

// At 100 jobs a page, this caps a query at 1,000 jobs.
constexpr int kJobPages = 10;
constexpr std::size_t kMostReusableWorkflows = 8;
constexpr std::size_t kLongestWorkflowFile = 1'048'576;

// The run ID mismatch message in run_and_jobs contains "unexpected", so its wording and this list
// belong together.
constexpr std::array<std::string_view, 2> kShapeWords{"missing", "unexpected"};
constexpr GhEvidenceRule kRunDetailsEvidence{
    .capability = "gh_workflow_run_details",
    .supported = "GitHub run, job, and step fields passed validation.",
    .unsupported = "GitHub returned an unexpected run detail response shape.",
    .unverified =
        "Run details could not be verified; check sign-in, access, network, or rate "
        "limits.",
    .unsupported_words = kShapeWords,
};

// The file's text at `commit`, or none: a path or commit outside the plain forms is never
// asked for, and a failed or unusable answer is no source.
std::optional<std::string> fetch_workflow_file(const std::string& gh, const std::string& repository,
                                               std::string_view path, std::string_view commit) {
  if (!workflow_file_fetchable(path, commit)) return std::nullopt;
  const std::vector<std::string> arguments{
      "api", "-H", "Accept: application/vnd.github.raw+json",
      fmt::format("repos/{}/contents/{}?ref={}", repository, path, commit)};
  auto output = run_gh_command(gh, arguments, std::nullopt, GhRequestKind::Read);
  // The limit counts bytes, not characters. An empty file is treated like a failed fetch.
  if (!output || output->empty() || output->size() > kLongestWorkflowFile ||
      !text::is_valid_utf8(*output)) {
    return std::nullopt;
  }
  return std::move(*output);
}

// The entries are a plain sequence that does not refuse a repeated key, so callers check here
// before appending.
bool has_key(const records::TextMap& map, std::string_view key) {
  return std::ranges::any_of(map.entries, [&](const auto& entry) { return entry.first == key; });
}

// The raw record travels along because read_workflow_sources needs its "path" and "head_sha",
// which WorkflowRun does not keep.
struct RunAndRecord {
  HostingRunDetails details;
  Json record;
};

GhResult<RunAndRecord> run_and_jobs(const std::string& gh, const std::string& repository,
                                    std::uint64_t run_id) {
  RunAndRecord out;
  out.record =
      VM_TRY(run_gh_api_get(gh, fmt::format("repos/{}/actions/runs/{}", repository, run_id)));
  out.details.run = VM_TRY(read_workflow_run(out.record));
  if (out.details.run.id != run_id) {
    return std::unexpected(std::string("GitHub returned an unexpected workflow run ID."));
  }
  std::uint64_t total = 0;
  for (int page = 1; page <= kJobPages; ++page) {
    Json answer = VM_TRY(run_gh_api_get(
        gh, fmt::format("repos/{}/actions/runs/{}/jobs?filter=latest&per_page=100&page={}",
                        repository, run_id, page)));
    RunJobsPage read = VM_TRY(read_run_jobs_page(answer, run_id));
    // The newest page's total replaces the earlier one, so the checks below follow a count that
    // changes while the pages are read.
    total = read.totalCount;
    bool brought_jobs = !read.jobs.empty();
    for (WorkflowJob& job : read.jobs) out.details.jobs.push_back(std::move(job));
    // With 250 jobs the pages bring 100, 100 and 50, and the loop stops after the third. The empty
    // page test ends it when the total is never reached.
    if (!brought_jobs || out.details.jobs.size() >= total) break;
  }
  // False when the page cap or an empty page cut the list short: of 1,200 jobs, 1,000 are kept.
  out.details.jobsComplete = out.details.jobs.size() >= total;
  return out;
}

}  // namespace

WorkflowSources read_workflow_sources(const std::string& gh, const std::string& repository,
                                      const Json& run_record) {
  const Json* path = find_member(run_record, "path");
  const Json* commit = find_member(run_record, "head_sha");
  if (path == nullptr || !path->is_string() || commit == nullptr || !commit->is_string()) {
    return {};
  }
  // This reference points into run_record. The same commit is used for every file, so the called
  // workflows are read as of the run's commit, too.
  const auto& head = commit->get_ref<const std::string&>();
  WorkflowSources sources;
  sources.workflowSource = fetch_workflow_file(
      gh, repository, workflow_file_path(path->get_ref<const std::string&>()), head);
  // Without the main file there are no references to follow, so the result is empty.
  if (!sources.workflowSource) return {};
  records::TextMap& reusable = sources.reusableWorkflowSources;
  for (const std::string& reference : reusable_workflow_references(*sources.workflowSource)) {
    // The limit counts files obtained, not attempts: a reference that failed takes up none of the
    // 8 places. Entries keep the order in which the references were listed.
    if (has_key(reusable, reference) || reusable.entries.size() >= kMostReusableWorkflows) {
      continue;
    }
    // A file that cannot be had adds nothing; a later call of the same reference tries again.
    if (auto text = fetch_workflow_file(gh, repository, reusable_workflow_path(reference), head)) {
      reusable.entries.emplace_back(reference, std::move(*text));
    }
  }
  return sources;
}

GhResult<HostingRunDetails> query_hosting_run_details_work(const std::string& repository,
                                                           std::uint64_t run_id,
                                                           bool include_sources) {
  std::optional<std::string> gh = locate_gh_executable();
  if (!gh) return std::unexpected(gh_not_found_message());
  auto read = run_and_jobs(*gh, repository, run_id);
  // A failure is recorded before its message is moved out to the caller.
  if (!read) {
    record_gh_result(*gh, kRunDetailsEvidence, read);
    return std::unexpected(std::move(read.error()));
  }
  // Only the details are moved out; the record in read stays intact for the source lookup below.
  HostingRunDetails details = std::move(read->details);
  if (include_sources) {
    WorkflowSources sources = read_workflow_sources(*gh, repository, read->record);
    details.workflowSource = std::move(sources.workflowSource);
    details.reusableWorkflowSources = std::move(sources.reusableWorkflowSources);
  }
  // Reached with or without sources, so a workflow file that could not be fetched does not alter
  // the recorded outcome.
  record_gh_outcome(*gh, kRunDetailsEvidence, nullptr);
  return details;
}

}  // namespace vellumark::hosting
