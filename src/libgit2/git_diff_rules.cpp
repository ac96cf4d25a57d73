/*
 * Answers in process what git's diff would treat as binary, how many lines it would count and
 * whether attributes could matter. The first two answers depend only on the bytes passed in. The
 * attributes answer leans towards true: whatever cannot be ruled out counts as possible.
 */
#include "libgit2/git_diff_rules.h"

#include <algorithm>
#include <filesystem>

#include "libgit2/attribute_files.h"
#include "libgit2/handles.h"

namespace vellumark::libgit2 {

bool looks_binary_to_git(std::string_view bytes) {
  // A NUL at offset 7,999 counts and one at 8,000 does not; substr shortens itself for smaller
  // input.
  return bytes.substr(0, 8'000).find('\0') != std::string_view::npos;
}

std::uint64_t git_line_count(std::string_view bytes) {
  if (bytes.empty()) return 0;
  // "a\nb" gives 1 + 1 = 2 and "a\nb\n" gives 2 + 0 = 2. Empty input has returned already, as
  // back() needs a byte.
  return static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')) +
         (bytes.back() != '\n' ? 1 : 0);
}

bool attributes_may_apply(git_repository* repository, bool attributes_file_set,
                          const std::vector<std::string>& folders) {
  if (attributes_file_set || git_repository_is_bare(repository)) return true;
  std::filesystem::path git_dir = git_repository_path(repository);
  std::filesystem::path common = git_repository_commondir(repository);
  if (owned_path_exists(git_dir / "info/attributes") ||
      owned_path_exists(common / "info/attributes") || owned_path_exists("/etc/gitattributes"))
    return true;
  if (auto user = user_git_attributes_path(); user && owned_path_exists(*user)) return true;
  // Git reads a folder's attributes from the working tree, or from the index where the
  // working tree lacks the file.
  Result<Index> index = acquire<Index>(git_repository_index, repository);
  // An index that cannot be read proves nothing about attributes, so the answer stays true.
  if (!index) return true;
  std::size_t entries = git_index_entrycount(index->get());
  for (std::size_t i = 0; i < entries; ++i)
    if (last_path_component(git_index_get_byindex(index->get(), i)->path) == ".gitattributes")
      return true;
  const char* workdir = git_repository_workdir(repository);
  if (!workdir) return true;
  // Parents of a listed folder are not tested, so the caller has to list them too, with "" for the
  // top.
  return std::ranges::any_of(folders, [&](const std::string& folder) {
    return path_join_exists(workdir, attributes_file_in(folder));
  });
}

}  // namespace vellumark::libgit2
