#include "git_command/verbs/git_log.h"

#include <algorithm>

namespace vellumark {
namespace {

GitArguments with_pins(const GitArguments& pins, GitArguments options) {
  GitArguments joined = pins;
  for (std::string& option : options) joined.push_back(std::move(option));
  return joined;
}

}  // namespace

GitRun revision_walk_run(const std::filesystem::path& repository, std::string_view verb,
                         GitArguments options, std::span<const std::string> revisions) {
  GitRun run;
  run.repository = repository;
  run.arguments.emplace_back(verb);
  for (std::string& option : options) run.arguments.push_back(std::move(option));
  if (!revisions.empty()) {
    run.arguments.emplace_back("--end-of-options");
    for (const std::string& revision : revisions) run.arguments.push_back(revision);
  }
  run.arguments.emplace_back("--");
  return run;
}

GitRun log_run(const std::filesystem::path& repository, GitArguments options,
               std::span<const std::string> revisions) {
  return revision_walk_run(repository, "log", with_pins(kPinnedRecordFlags, std::move(options)),
                           revisions);
}

GitRun show_run(const std::filesystem::path& repository, GitArguments options,
                std::span<const std::string> revisions) {
  return revision_walk_run(repository, "show", with_pins(kPinnedRecordFlags, std::move(options)),
                           revisions);
}

GitRun rev_list_run(const std::filesystem::path& repository, GitArguments options,
                    std::span<const std::string> revisions) {
  return revision_walk_run(repository, "rev-list", std::move(options), revisions);
}

Result<void> NulRecordSplitter::take(std::string_view bytes) {
  pending_.append(bytes);
  for (;;) {
    std::size_t nul = pending_.find('\0', scanned_);
    if (nul == std::string::npos) break;
    ends_.push_back(nul);
    scanned_ = nul + 1;
    if (ends_.size() < field_count_) continue;
    fields_.resize(field_count_);
    std::size_t from = record_start_;
    for (std::size_t i = 0; i < field_count_; ++i) {
      fields_[i] = std::string_view(pending_).substr(from, ends_[i] - from);
      from = ends_[i] + 1;
    }
    VM_TRY(consume_(fields_));
    ends_.clear();
    record_start_ = scanned_;
  }
  // Drop the bytes of finished records; the ends of a half-read record move with them.
  for (std::size_t& end : ends_) end -= record_start_;
  pending_.erase(0, record_start_);
  scanned_ = pending_.size();
  record_start_ = 0;
  return {};
}

bool NulRecordSplitter::ended_cleanly() const {
  return ends_.empty() && std::all_of(pending_.begin(), pending_.end(), [](char c) {
           return c == '\n' || c == '\r' || c == ' ' || c == '\t';
         });
}

Result<void> LineSplitter::take(std::string_view bytes) {
  pending_.append(bytes);
  std::size_t start = 0;
  for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1)
    VM_TRY(line_(std::string_view(pending_).substr(start, end - start)));
  pending_.erase(0, start);
  return {};
}

Result<void> LineSplitter::finish() {
  if (!pending_.empty()) VM_TRY(line_(pending_));
  pending_.clear();
  return {};
}

}  // namespace vellumark
