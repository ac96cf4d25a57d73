/*
 * Looks the entry up and frees it at once; any failed lookup, not just a missing path, gives
 * false.
 */
#include "history/inspection/library/library_tree_paths.h"

#include <memory>

#include "repository/libgit2_handles.h"

namespace vellumark {

bool tree_has_path(git_tree* tree, const std::string& path) {
  git_tree_entry* raw_entry = nullptr;
  if (git_tree_entry_bypath(&raw_entry, tree, path.c_str()) != 0) return false;
  git_tree_entry_free(raw_entry);
  return true;
}

}  // namespace vellumark
