#include "history/library/history_read_candidate.h"

#include <array>
#include <chrono>
#include <system_error>

#include "diagnostics/diagnostics_log.h"
#include "history/library/library_reasons.h"
#include "repository/read_backend.h"
#include "text/utf8.h"

namespace vellumark {

using history_library::libgit2_failure;
using history_library::reason;

namespace {

constexpr std::string_view kCustomConfiguration =
    "Custom history formatting/configuration requires CLI";
constexpr std::string_view kRewrittenHistory = "Shallow/grafted/replaced history requires CLI";

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Entries that change what git log prints for the history fields, or which refs it walks.
bool refuses_history_configuration(std::string_view name, const char* value) {
  if (name == "i18n.logoutputencoding" || name == "i18n.commitencoding") {
    if (!value || !text::is_valid_utf8(value)) return true;
    return !equals_ignoring_ascii_case(value, "utf8") &&
           !equals_ignoring_ascii_case(value, "utf-8");
  }
  static constexpr std::array<std::string_view, 3> kRefusedSections = {"i18n.", "mailmap.",
                                                                       "notes."};
  for (std::string_view section : kRefusedSections) {
    if (name.starts_with(section)) return true;
  }
  static constexpr std::array<std::string_view, 4> kRefusedNames = {
      "log.mailmap", "core.notesref", "log.showsignature", "extensions.worktreeconfig"};
  for (std::string_view refused : kRefusedNames) {
    if (name == refused) return true;
  }
  return false;
}

Result<void> check_configuration(git_repository* repository) {
  git_config* raw_config = nullptr;
  if (git_repository_config(&raw_config, repository) != 0)
    return std::unexpected(libgit2_failure());
  libgit2::Config config(raw_config);

  git_config_iterator* raw_iterator = nullptr;
  if (git_config_iterator_new(&raw_iterator, config.get()) != 0)
    return std::unexpected(libgit2_failure());
  history_library::ConfigIterator iterator(raw_iterator);
  for (;;) {
    git_config_entry* entry = nullptr;
    const int code = git_config_next(&entry, iterator.get());
    if (code == GIT_ITEROVER) break;
    if (code != 0) return std::unexpected(libgit2_failure());
    if (!entry->name || !text::is_valid_utf8(entry->name))
      return std::unexpected(reason("configuration entry name is not valid UTF-8"));
    if (refuses_history_configuration(entry->name, entry->value))
      return std::unexpected(reason(kCustomConfiguration));
  }

  libgit2::Buffer format;
  const int code = git_config_get_string_buf(format.get(), config.get(), "extensions.objectformat");
  if (code == GIT_ENOTFOUND) return {};
  if (code != 0) return std::unexpected(libgit2_failure());
  if (std::string_view(format.text()) != "sha1")
    return std::unexpected(reason("Unsupported object format"));
  return {};
}

bool metadata_readable(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

Result<void> check_rewritten_history(git_repository* repository) {
  const std::filesystem::path common = git_repository_commondir(repository);
  if (metadata_readable(common / "shallow") || metadata_readable(common / "info" / "grafts"))
    return std::unexpected(reason(kRewrittenHistory));

  git_reference_iterator* raw_iterator = nullptr;
  if (git_reference_iterator_glob_new(&raw_iterator, repository, "refs/replace/*") != 0)
    return std::unexpected(libgit2_failure());
  libgit2::ReferenceIterator iterator(raw_iterator);
  git_reference* raw_reference = nullptr;
  const int code = git_reference_next(&raw_reference, iterator.get());
  libgit2::Reference reference(raw_reference);
  if (code != GIT_ITEROVER) return std::unexpected(reason(kRewrittenHistory));
  return {};
}

}  // namespace

Result<HistoryReadCandidate> open_libgit2_history_candidate(const std::filesystem::path& path) {
  if (auto blocker = libgit2_read_blocker()) return std::unexpected(reason(*blocker));
  libgit2::ensure_initialized();
  git_repository* raw = nullptr;
  if (git_repository_open_ext(&raw, path.c_str(), 0, nullptr) != 0)
    return std::unexpected(libgit2_failure());
  libgit2::Repository repository(raw);
  VM_TRY(check_configuration(repository.get()));
  VM_TRY(check_rewritten_history(repository.get()));
  return HistoryReadCandidate{path, std::move(repository)};
}

std::optional<HistoryReadCandidate> choose_history_read_backend(const std::filesystem::path& path,
                                                                bool allowed) {
  if (!allowed) return std::nullopt;
  const auto started = std::chrono::steady_clock::now();
  Result<HistoryReadCandidate> candidate = open_libgit2_history_candidate(path);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  record_app_diagnostic("history_read_backend",
                        std::string("backend=") +
                            (candidate ? "libgit2_candidate" : "cli_fallback") +
                            " elapsed_ms=" + std::to_string(elapsed.count()));
  if (!candidate) return std::nullopt;
  return std::move(*candidate);
}

}  // namespace vellumark
