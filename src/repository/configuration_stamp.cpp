/*
 * Gathers the configuration files, stamps them, then searches their text for includes, and gives
 * the stamp up if one is found.
 */
#include "repository/configuration_stamp.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// "[include]" and "[includeIf ...]" in any spelling; a mention in a value counts too, which
// only costs a read.
bool mentions_include(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened, such as a missing config.worktree, counts as naming no include.
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The unsigned char parameter matters: tolower is undefined for the negative values plain char
  // can hold.
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.find("include") != std::string::npos;
}

}  // namespace

std::optional<RepositoryStamp> stamp_configuration(
    const RepositoryLocation& location, std::chrono::system_clock::time_point read_started) {
  std::vector<fs::path> files = {location.common_directory / "config",
                                 location.git_directory / "config.worktree"};
  for (const fs::path& user : user_git_files()) {
    if (user.filename() != "attributes" && user.filename() != "gitattributes") {
      files.push_back(user);
    }
  }
  RepositoryStamp stamp;
  // Stamped before the search: an include written between the two is either found or leaves the
  // stamp older than the file.
  add_file_stamps(stamp, files, read_started);
  if (std::ranges::any_of(files, mentions_include)) return std::nullopt;
  return stamp;
}

}  // namespace vellumark
