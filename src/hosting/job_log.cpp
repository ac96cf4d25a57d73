/*
 * Fetches the end of one job's log through gh and records what the attempt showed about gh's
 * support for it. Output flows from the child through a sink into LogTail, which trims as it goes,
 * so a log of any length uses bounded memory. When the child has ended, its outcome becomes either
 * the log text or one message for the user, and the caller records that result as evidence before
 * returning it.
 */
#include "hosting/job_log.h"

#include <array>

#include "hosting/gh_child.h"
#include "hosting/gh_evidence.h"
#include "hosting/github_host.h"
#include "text/utf8.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::hosting {
namespace {

constexpr GhEvidenceRule kJobLogEvidence{
    .capability = "gh_workflow_job_log",
    .supported = "GitHub returned a bounded plain-text job log.",
    .unsupported = "GitHub CLI does not support the job log command.",
    .unverified =
        "Job logs could not be verified; check run state, access, network, or log retention.",
    .unsupported_words = kNotSupported,
};

// Keeps the last bytes of a stream; memory stays at the tail plus one read.
class LogTail {
 public:
  // The sink's callback captures `this`; a copy would carry a callback still writing into the
  // original object, so copying is deleted.
  LogTail(const LogTail&) = delete;
  LogTail& operator=(const LogTail&) = delete;
  LogTail() {
    sink_.take = [this](std::string_view chunk) {
      bytes_.append(chunk);
      // Drops from the front just what exceeds the limit: 65,536 bytes held plus a 4,096-byte
      // chunk make 69,632, so the oldest 4,096 go. A log of exactly 65,536 bytes is not marked
      // truncated.
      if (bytes_.size() > kJobLogTail) {
        bytes_.erase(0, bytes_.size() - kJobLogTail);
        truncated_ = true;
      }
      return true;
    };
  }
  const platform::ChildStdoutSink& sink() const { return sink_; }
  const std::string& bytes() const { return bytes_; }
  bool truncated() const { return truncated_; }

 private:
  std::string bytes_;
  bool truncated_ = false;
  platform::ChildStdoutSink sink_;
};

GhResult<HostingJobLog> fetch_job_log(const std::string& gh, const std::string& repository,
                                      std::uint64_t run_id, std::uint64_t job_id) {
  // Declared before the run because the run holds a pointer to its sink, so the tail must live
  // until the child has finished.
  LogTail tail;
  GhChildRun run{.arguments = {"run", "view", std::to_string(run_id), "--job",
                               std::to_string(job_id), "--log", "--repo", repository},
                 .input = std::nullopt,
                 .stdout_sink = &tail.sink(),
                 .stderr_piped = true,
                 .stderr_limit = kJobLogStderrKept,
                 .deadline = kGhJobLogDeadline};
  auto finished = run_gh_child(gh, run);
  if (!finished) {
    if (finished.error().stage == platform::ChildRunError::Stage::Read) {
      return std::unexpected(std::string("Could not read job log."));
    }
    return std::unexpected(gh_run_error_message(finished.error()));
  }
  // Tested before the exit status, so a timed-out run gets its own message and its partial output
  // is not returned as a log.
  if (finished->ending == platform::ChildEnding::TimedOut) {
    return std::unexpected(std::string("GitHub job log request timed out."));
  }
  if (finished->status.success()) {
    // The tail is cut by bytes and may begin inside a multi-byte character, so the conversion has
    // to tolerate invalid UTF-8.
    return HostingJobLog{text::to_utf8_lossy(tail.bytes()), tail.truncated()};
  }
  // An unknown flag or command points to a gh without this feature; other failures get a message
  // about the run's state or access.
  std::string failure = failure_text_for_matching(finished->stderr_bytes);
  if (failure.find("unknown flag") != std::string::npos ||
      failure.find("unknown command") != std::string::npos) {
    return std::unexpected(std::string("This GitHub CLI does not support job log viewing."));
  }
  return std::unexpected(std::string(
      "GitHub could not return this job log. It may still be running, expired, or inaccessible."));
}

}  // namespace

GhResult<HostingJobLog> query_hosting_job_log_work(const std::string& repository,
                                                   std::uint64_t run_id, std::uint64_t job_id) {
  std::optional<std::string> gh = locate_gh_executable();
  if (!gh) return std::unexpected(gh_not_found_message());
  auto log = fetch_job_log(*gh, repository, run_id, job_id);
  // Runs for success and failure alike, but not when gh was missing, since there is then no
  // executable to record against.
  record_gh_result(*gh, kJobLogEvidence, log);
  return log;
}

}  // namespace vellumark::hosting
