/*
 * Leads from hexadecimal text to an id, from the id to a commit and from there to its tree. A
 * failure at one step is handed to the caller and the later steps do not run.
 */
#include "libgit2/objects.h"

namespace vellumark::libgit2 {

Result<git_oid> parse_object_id(std::string_view text) {
  ensure_initialized();
  git_oid id;
  if (git_oid_fromstrn(&id, text.data(), text.size()) != 0) return refuse_with_library_error();
  return id;
}

std::string object_id_text(const git_oid& id) {
  char hex[GIT_OID_HEXSZ + 1] = {};
  git_oid_tostr(hex, sizeof hex, &id);
  return hex;
}

Result<Commit> lookup_commit(git_repository* repository, const git_oid& id) {
  return acquire<Commit>(git_commit_lookup, repository, &id);
}

Result<Commit> lookup_full_commit_id(git_repository* repository, std::string_view id) {
  // The parser accepts shorter text and fills the rest of the id with zeros, which would name a
  // different object, so the length is checked first.
  if (id.size() != GIT_OID_HEXSZ) return refuse("Not a full commit id");
  return lookup_commit(repository, VM_TRY(parse_object_id(id)));
}

Result<Tree> tree_of_commit(Commit commit) { return acquire<Tree>(git_commit_tree, commit.get()); }

Result<Tree> tree_of_commit_id(git_repository* repository, std::string_view id) {
  return tree_of_commit(VM_TRY(lookup_full_commit_id(repository, id)));
}

bool tree_has_path(git_tree* tree, const std::string& path) {
  if (!tree) return false;
  // Any look-up failure, not just a missing entry, gives false.
  return acquire<TreeEntry>(git_tree_entry_bypath, tree, path.c_str()).has_value();
}

}  // namespace vellumark::libgit2
