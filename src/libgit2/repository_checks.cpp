/*
 * Opens a repository and tests it for conditions under which libgit2 should leave a read to git.
 * Each check returns success or a refusal, so a caller can run them in a row and stop at the first
 * failure. Errors met while reading settings refuse too, instead of passing as harmless. The path
 * checks see only whether a file exists, not what it holds.
 */
#include "libgit2/repository_checks.h"

#include "libgit2/attribute_files.h"
#include "libgit2/read_backend.h"
#include "libgit2/shared_repository.h"
#include "text/utf8.h"

namespace vellumark::libgit2 {

Result<Repository> open_repository(const std::filesystem::path& path) {
  // An engaged optional is final even when it holds an error: the repository is then not opened a
  // second time.
  if (std::optional<Result<Repository>> shared = shared_repository(path)) return std::move(*shared);
  ensure_initialized();
  return acquire<Repository>(git_repository_open_ext, path.c_str(), 0u, nullptr);
}

Result<Repository> open_repository_for_read(const std::filesystem::path& path) {
  // Asked before opening, so a blocked read does not touch the repository.
  if (auto blocker = libgit2_read_blocker()) return refuse(*blocker);
  return open_repository(path);
}

Result<void> refuse_settings(git_repository* repository, const SettingRule& rule) {
  Config config = VM_TRY(acquire<Config>(git_repository_config, repository));
  ConfigIterator iterator = VM_TRY(acquire<ConfigIterator>(git_config_iterator_new, config.get()));
  for (;;) {
    git_config_entry* entry = nullptr;  // owned by the iterator
    // A key set at two levels comes up twice, so the rule also sees a value that a higher level
    // overrides.
    int code = git_config_next(&entry, iterator.get());
    if (code == GIT_ITEROVER) return {};
    if (code != 0) return refuse_with_library_error();
    if (!entry->name || !text::is_valid_utf8(entry->name))
      return refuse("Non-UTF-8 configuration name");
    // The value can be null, for a key written without "=", so a rule must test it before reading
    // it. The name has passed the UTF-8 check by now.
    if (auto reason = rule(entry->name, entry->value)) return refuse(*reason);
  }
}

bool is_plain_diff_setting(std::string_view name) {
  // Offset 5 is just past "diff.". In "diff.renames" no further dot follows, so it is plain; in
  // "diff.x.textconv" the search finds the dot at offset 6.
  return name.starts_with("diff.") && name.find('.', 5) == std::string_view::npos;
}

Result<void> require_sha1_objects(git_repository* repository) {
  Config config = VM_TRY(acquire<Config>(git_repository_config, repository));
  Buffer format;
  int code = git_config_get_string_buf(format.get(), config.get(), "extensions.objectformat");
  // A repository without this key uses SHA-1, so a missing entry passes.
  if (code == GIT_ENOTFOUND) return {};
  if (code != 0) return refuse_with_library_error();
  if (std::string_view(format.text()) != "sha1") return refuse(kUnsupportedObjectFormat);
  return {};
}

Result<void> refuse_setting_present(git_repository* repository, const char* name,
                                    std::string_view reason) {
  Config config = VM_TRY(acquire<Config>(git_repository_config, repository));
  git_config_entry* raw_entry = nullptr;
  int code = git_config_get_entry(&raw_entry, config.get(), name);
  // Takes ownership before the code is looked at, so every return below frees the entry; when
  // nothing was found the pointer is null and there is nothing to free.
  ConfigEntry entry(raw_entry);
  if (code == 0) return refuse(reason);
  if (code != GIT_ENOTFOUND) return refuse_with_library_error();
  return {};
}

Result<void> refuse_replacement_objects(git_repository* repository, std::string_view reason) {
  ReferenceIterator iterator = VM_TRY(
      acquire<ReferenceIterator>(git_reference_iterator_glob_new, repository, "refs/replace/*"));
  git_reference* raw_reference = nullptr;
  int code = git_reference_next(&raw_reference, iterator.get());
  Reference reference(raw_reference);
  // One step is enough: only an iterator that ends at once shows that there are no replacements.
  // Both a found reference and a read error refuse with the caller's reason.
  if (code != GIT_ITEROVER) return refuse(reason);
  return {};
}

Result<void> refuse_rewritten_history(git_repository* repository, std::string_view reason) {
  // A linked working tree has a git directory of its own, but these two files lie in the common
  // one.
  std::filesystem::path common = git_repository_commondir(repository);
  if (owned_path_exists(common / "shallow") || owned_path_exists(common / "info/grafts"))
    return refuse(reason);
  return {};
}

Result<void> refuse_repository_attribute_files(git_repository* repository,
                                               std::string_view reason) {
  // The two directories differ in a linked working tree; elsewhere they are the same and the test
  // merely repeats.
  std::filesystem::path git_dir = git_repository_path(repository);
  std::filesystem::path common = git_repository_commondir(repository);
  if (owned_path_exists(git_dir / "info/attributes") ||
      owned_path_exists(common / "info/attributes") || owned_path_exists("/etc/gitattributes"))
    return refuse(reason);
  return {};
}

Result<void> refuse_user_attribute_file(const std::optional<std::filesystem::path>& file,
                                        std::string_view reason) {
  // No path means the environment names no place for a user file, which passes.
  if (file && owned_path_exists(*file)) return refuse(reason);
  return {};
}

Result<void> refuse_indexed_attributes(git_index* index, std::string_view reason) {
  std::size_t count = git_index_entrycount(index);
  for (std::size_t i = 0; i < count; ++i) {
    // The whole last component must match: "src/.gitattributes" refuses, "src/my.gitattributes"
    // does not. Attributes files that are in the working tree but not in the index go unseen here.
    if (last_path_component(git_index_get_byindex(index, i)->path) == ".gitattributes")
      return refuse(reason);
  }
  return {};
}

}  // namespace vellumark::libgit2
