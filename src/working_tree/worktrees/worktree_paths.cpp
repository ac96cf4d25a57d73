/*
 * Splits each path into names plus a flag for a leading separator and compares both; ".." is an
 * ordinary name here and is not resolved.
 */
#include "working_tree/worktrees/worktree_paths.h"

#include <string>
#include <vector>

namespace vellumark {
namespace {

struct PathComponents {
  bool rooted = false;
  // Views into the caller's text, valid only while that text lives.
  std::vector<std::string_view> names;
  bool operator==(const PathComponents&) const = default;
};

PathComponents components(std::string_view path) {
  PathComponents result;
  // Keeps "/a" apart from "a".
  result.rooted = !path.empty() && (path.front() == '/' || path.front() == '\\');
  while (!path.empty()) {
    std::size_t end = path.find_first_of("/\\");
    std::string_view name = path.substr(0, end);
    if (!name.empty() && name != ".") result.names.push_back(name);
    path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
  }
  return result;
}

}  // namespace

bool listed_paths_equal(std::string_view left, std::string_view right) {
  return components(left) == components(right);
}

}  // namespace vellumark
