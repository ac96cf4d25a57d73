#pragma once

// The short names git gives references ("%(refname:short)"), worked out here where git's answer
// is certain. git finds a short name by trying its rules for reading a name, and looks up every
// name each rule would read; for a thousand tags that takes git longer than listing them. A name
// is its part after "refs/heads/", "refs/tags/" or "refs/remotes/" unless some other reference,
// or a file of the repository's folders, answers to a rule for that part: only those names are
// asked of git.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "errors/app_error.h"

namespace vellumark {

// What a short name may collide with: every reference's full name, and the entries at the top of
// the repository's own and common folders (where git reads "HEAD" and its like).
class ShortNameCollisions {
 public:
  ShortNameCollisions(std::unordered_set<std::string> references,
                      std::unordered_set<std::string> folder_entries)
      : references_(std::move(references)), folder_entries_(std::move(folder_entries)) {}
  // Where the repository's folders cannot be found, every name is asked of git.
  static ShortNameCollisions unknown() {
    ShortNameCollisions all({}, {});
    all.unknown_ = true;
    return all;
  }

  // Whether git may shorten `full_name` otherwise than to `part`, its name after the namespace.
  bool may_collide(std::string_view full_name, std::string_view part) const;

 private:
  std::unordered_set<std::string> references_;
  std::unordered_set<std::string> folder_entries_;
  bool unknown_ = false;
};

// Reads what names may collide with, through git and the repository's folders.
Result<ShortNameCollisions> read_short_name_collisions(const std::filesystem::path& repository);

// The short names of `full_names` (each under one of the three namespaces), in their order:
// worked out, or git's "%(refname:short)" for those that may collide.
Result<std::vector<std::string>> short_reference_names(const std::filesystem::path& repository,
                                                       const ShortNameCollisions& collisions,
                                                       std::span<const std::string> full_names);

}  // namespace vellumark
