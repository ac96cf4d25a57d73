#include "history/inspection/commit_metadata.h"

#include <charconv>
#include <optional>
#include <utility>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_signature_programs.h"
#include "history/inspection/commit_object_record.h"
#include "history/inspection/commit_resolution.h"
#include "history/inspection/inspection_text.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// A bad signing format makes the log family refuse every commit while the object reader,
// which never reads the signing settings, still answers; a bad setting that the object reader
// reads too fails there again with its own message.
bool rejects_gpg_format(const AppError& error) {
  return error.git_failure() == GitFailure::InvalidConfiguration;
}

// False only where the library reads the commit and finds no signature header in it.
bool may_start_signature_program(const std::filesystem::path& repository, std::string_view commit,
                                 bool library_allowed) {
  if (!library_allowed) return true;
  Result<bool> names_signature = commit_header_names_signature_library(repository, commit);
  return !names_signature || *names_signature;
}

// Standard error is matched, so the run speaks English whatever the user's locale.
Result<std::string> show_metadata(const std::filesystem::path& repository, std::string_view commit,
                                  bool library_allowed) {
  GitRun run = commit_details_run(repository, {{std::string(commit)}});
  // The signature fields run the signature programs: the user's, never the repository's. git
  // starts none for a commit without a signature header, so its pins are then not read.
  if (may_start_signature_program(repository, commit, library_allowed)) {
    GitArguments pins = VM_TRY(signature_program_pins(repository));
    run.arguments.insert(run.arguments.begin(), pins.begin(), pins.end());
  }
  run.environment = {{"LC_ALL", "C"}};
  GitOutput output = VM_TRY(run_git_read(run));
  return std::move(output.stdout_bytes);
}

// cat-file and rev-parse do not read the signing configuration, so they still answer.
Result<std::string> metadata_from_commit_object(const std::filesystem::path& repository,
                                                std::string_view commit) {
  if (commit.find_first_of("\n\r") != std::string_view::npos) {
    return std::unexpected(AppError::refused("could not resolve commit"));
  }
  std::string input = std::string(commit) + "^{commit}\n";
  GitOutput output = VM_TRY(run_git_checked(batch_run(repository, input)));
  std::string_view bytes = output.stdout_bytes;
  std::size_t header_end = bytes.find('\n');
  std::string_view header = bytes.substr(0, header_end);
  std::size_t first_blank = header.find(' ');
  std::size_t second_blank = header.rfind(' ');
  // Git's answer that no such commit exists declines the request; any other answer is a fault.
  if (header_end != std::string_view::npos && header.ends_with(" missing")) {
    return std::unexpected(AppError::refused("could not resolve commit"));
  }
  if (header_end == std::string_view::npos || first_blank == std::string_view::npos ||
      header.substr(first_blank + 1, second_blank - first_blank - 1) != "commit") {
    return std::unexpected(AppError::git_failed("could not resolve commit"));
  }
  std::string_view id = header.substr(0, first_blank);
  std::size_t size = 0;
  std::string_view size_text = header.substr(second_blank + 1);
  auto [end, error] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  if (error != std::errc() || end != size_text.data() + size_text.size() ||
      bytes.size() - header_end - 1 < size) {
    return std::unexpected(AppError::git_failed("unexpected commit metadata output"));
  }
  std::string_view object = bytes.substr(header_end + 1, size);
  GitOutput short_id = VM_TRY(run_git_read(short_id_run(repository, std::string(id))));
  std::string short_text = text::to_utf8_lossy(short_id.stdout_bytes);
  std::string record = commit_object_metadata_record(id, trim_unicode_space(short_text), object);
  // git ends its record with a line feed after the body.
  record.push_back('\n');
  return record;
}

}  // namespace

Result<std::string> read_commit_metadata(const std::filesystem::path& repository,
                                         std::string_view commit, bool library_allowed) {
  if (commit.starts_with('-')) return std::unexpected(revision_looks_like_option(commit));
  auto shown = show_metadata(repository, commit, library_allowed);
  if (shown || !rejects_gpg_format(shown.error())) return shown;
  return metadata_from_commit_object(repository, commit);
}

Result<CommitMetadataFields> split_commit_metadata(std::string_view raw) {
  CommitMetadataFields fields;
  std::string_view rest = raw;
  for (std::size_t index = 0; index + 1 < kCommitMetadataFieldCount; ++index) {
    std::size_t nul = rest.find('\0');
    if (nul == std::string_view::npos) {
      return std::unexpected(AppError::git_failed("unexpected commit metadata output"));
    }
    fields[index] = rest.substr(0, nul);
    rest = rest.substr(nul + 1);
  }
  fields[kCommitMetadataFieldCount - 1] = rest;
  return fields;
}

Result<std::optional<std::string>> select_commit_parent(
    const std::vector<std::string>& parents, const std::optional<std::string>& requested) {
  if (!requested) {
    if (parents.empty()) return std::optional<std::string>();
    return std::optional<std::string>(parents.front());
  }
  for (const std::string& parent : parents) {
    if (parent == *requested) return requested;
  }
  return std::unexpected(AppError::refused("selected parent is not a parent of the commit"));
}

std::optional<std::string> optional_text(std::string_view field) {
  std::string text = lossy_text_trim_leading_newlines(field);
  if (text.empty()) return std::nullopt;
  return text;
}

Result<std::int64_t> parse_commit_timestamp(std::string_view field) {
  std::optional<std::int64_t> seconds = git_signed_seconds(lossy_text_trim_leading_newlines(field));
  if (!seconds) return std::unexpected(AppError::git_failed("invalid commit timestamp"));
  return *seconds;
}

Result<CommitMetadata> decode_commit_metadata(const CommitMetadataFields& fields) {
  CommitMetadata metadata;
  metadata.id = lossy_text_trim_leading_newlines(fields[0]);
  metadata.parents = unicode_space_segments(lossy_text_trim_leading_newlines(fields[2]));
  metadata.signature_status = lossy_text_trim_leading_newlines(fields[10]);
  metadata.short_id = lossy_text_trim_leading_newlines(fields[1]);
  metadata.author.name = lossy_text_trim_leading_newlines(fields[3]);
  metadata.author.email = lossy_text_trim_leading_newlines(fields[4]);
  metadata.author.time = VM_TRY(parse_commit_timestamp(fields[5]));
  metadata.committer.name = lossy_text_trim_leading_newlines(fields[6]);
  metadata.committer.email = lossy_text_trim_leading_newlines(fields[7]);
  metadata.committer.time = VM_TRY(parse_commit_timestamp(fields[8]));
  metadata.subject = lossy_text_trim_leading_newlines(fields[9]);
  metadata.signer = optional_text(fields[11]);
  metadata.signing_key = optional_text(fields[12]);
  std::string body = lossy_text_trim_leading_newlines(fields[13]);
  metadata.body = std::string(trim_trailing_unicode_space(body));
  return metadata;
}

}  // namespace vellumark
