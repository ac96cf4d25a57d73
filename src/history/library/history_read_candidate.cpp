/*
 * Decides whether a repository's history may be read through libgit2 and opens it if so. The
 * repository is opened first, then its settings, object format and any rewritten history are
 * checked, and the first refusal ends the attempt. choose_history_read_backend turns a refusal
 * into an empty optional, so its caller learns that the library is not to be used, but not why.
 */
#include "history/library/history_read_candidate.h"

#include <array>
#include <optional>
#include <string>

#include "libgit2/repository_checks.h"
#include "libgit2/two_roads.h"
#include "text/ascii_case.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::string_view kCustomConfiguration =
    "Custom history formatting/configuration requires CLI";
constexpr std::string_view kRewrittenHistory = "Shallow/grafted/replaced history requires CLI";

// Entries that change what git log prints for the history fields, or which refs it walks.
bool changes_history_output(std::string_view name, const char* value) {
  // An encoding entry is harmless if it names UTF-8: "UTF-8" and "utf8" pass, while "ISO-8859-1",
  // a missing value or invalid text is refused.
  if (name == "i18n.logoutputencoding" || name == "i18n.commitencoding") {
    if (!value || !text::is_valid_utf8(value)) return true;
    return !text::equals_ignoring_ascii_case(value, "utf8") &&
           !text::equals_ignoring_ascii_case(value, "utf-8");
  }
  // Has to follow the encoding check, since the "i18n." prefix would also catch the UTF-8 entries
  // let through there.
  static constexpr std::array<std::string_view, 3> kRefusedSections = {"i18n.", "mailmap.",
                                                                       "notes."};
  for (std::string_view section : kRefusedSections) {
    if (name.starts_with(section)) return true;
  }
  // The name alone decides here: log.mailmap is refused even when set to false.
  static constexpr std::array<std::string_view, 4> kRefusedNames = {
      "log.mailmap", "core.notesref", "log.showsignature", "extensions.worktreeconfig"};
  for (std::string_view refused : kRefusedNames) {
    if (name == refused) return true;
  }
  return false;
}

std::optional<std::string> history_setting_refusal(std::string_view name, const char* value) {
  if (changes_history_output(name, value)) return std::string(kCustomConfiguration);
  return std::nullopt;
}

}  // namespace

Result<HistoryReadCandidate> open_libgit2_history_candidate(const std::filesystem::path& path) {
  libgit2::Repository repository = VM_TRY(libgit2::open_repository_for_read(path));
  VM_TRY(libgit2::refuse_settings(repository.get(), history_setting_refusal));
  VM_TRY(libgit2::require_sha1_objects(repository.get()));
  VM_TRY(libgit2::refuse_rewritten_history(repository.get(), kRewrittenHistory));
  VM_TRY(libgit2::refuse_replacement_objects(repository.get(), kRewrittenHistory));
  // The checks above borrow the handle, so it moves into the candidate last. The candidate then
  // owns it and must outlive the reads that use it.
  return HistoryReadCandidate{path, std::move(repository)};
}

std::optional<HistoryReadCandidate> choose_history_read_backend(const std::filesystem::path& path,
                                                                bool allowed) {
  static constexpr libgit2::ReadRecord kRecord{.kind = "history_read_backend",
                                               .served = "libgit2_candidate"};
  // Returns before the repository is opened, so a disallowed library costs nothing.
  if (!allowed) return std::nullopt;
  Result<HistoryReadCandidate> candidate =
      libgit2::try_library_road(kRecord, [&] { return open_libgit2_history_candidate(path); });
  if (!candidate) return std::nullopt;
  return std::move(*candidate);
}

}  // namespace vellumark
