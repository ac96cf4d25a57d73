/*
 * Works out, from text alone, which workflow files a run involves. One function cuts the file path
 * from a run's path, another decides whether that path and commit may be fetched, and the last two
 * list the local reusable workflows in a file's text and turn each reference into a repository
 * path. The returned views point into the caller's text, which must outlive them.
 */
#include "hosting/workflows/workflow_sources.h"

#include <algorithm>
#include <string>

#include <re2/re2.h>

namespace vellumark::hosting {
namespace {

// A "uses:" line calling a local reusable workflow, optionally quoted and commented; group 1 is
// the reference as written.
constexpr std::string_view kReusableWorkflowLine =
    R"((?m)^\s*uses:\s*['"]?(\./\.github/workflows/[A-Za-z0-9._/-]+\.ya?ml)['"]?(?:\s+#.*)?\s*$)";

// RE2's \s is ASCII only; a no-break or ideographic space around "uses:" is white space too.
std::string with_unicode_space(std::string_view pattern) {
  // U+0085 is listed by itself because it is a control character and `\p{Z}` covers only
  // separators.
  constexpr std::string_view kUnicodeSpace = R"([\t\n\x0B\f\r\x{85}\p{Z}])";
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Each `\s` is replaced by a whole bracketed class, so the pattern must not use `\s` inside
    // brackets of its own.
    if (pattern.substr(i, 2) == R"(\s)") {
      out += kUnicodeSpace;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Compiled once, on first use, then shared by later calls.
const re2::RE2& reusable_workflow_line() {
  static const re2::RE2 pattern(with_unicode_space(kReusableWorkflowLine));
  return pattern;
}

bool plain_path_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '/' || c == '_';
}

bool hexadecimal(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Without an "@", `find` gives `npos` and the whole text is returned.
std::string_view workflow_file_path(std::string_view run_path) {
  return run_path.substr(0, run_path.find('@'));
}

bool workflow_file_fetchable(std::string_view path, std::string_view commit) {
  constexpr std::string_view kFolder = ".github/workflows/";
  if (path.size() < kFolder.size() || !path.starts_with(kFolder)) return false;
  if (!path.ends_with(".yml") && !path.ends_with(".yaml")) return false;
  // Looks at each part between slashes, so ".github/workflows/../x.yml" fails at "..", while a
  // name like "a..b.yml" passes. The last part has no slash after it; `end` is then the path's
  // size and the next `start` ends the loop.
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = std::min(path.find('/', start), path.size());
    std::string_view part = path.substr(start, end - start);
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  if (!std::ranges::all_of(path, plain_path_byte)) return false;
  // A branch name or a shortened commit id fails here.
  return commit.size() == 40 && std::ranges::all_of(commit, hexadecimal);
}

// A line `uses: './.github/workflows/a.yml' # note` yields "./.github/workflows/a.yml". A step's
// "- uses:" does not match, since only white space may come before the word.
std::vector<std::string> reusable_workflow_references(std::string_view workflow_source) {
  std::vector<std::string> references;
  const re2::RE2& pattern = reusable_workflow_line();
  const re2::StringPiece text(workflow_source.data(), workflow_source.size());
  re2::StringPiece match[2];
  std::size_t at = 0;
  // Match() sees the text before `at`, so "^" still means a line start after the first match.
  while (at <= text.size() &&
         pattern.Match(text, at, text.size(), re2::RE2::UNANCHORED, match, 2)) {
    references.emplace_back(match[1].data(), match[1].size());
    std::size_t end =
        static_cast<std::size_t>(match[0].data() - workflow_source.data()) + match[0].size();
    // The next search starts where this match ended; the `at + 1` branch guarantees progress even
    // if a match ended at `at`.
    at = end > at ? end : at + 1;
  }
  return references;
}

// Repeated prefixes go too: "././a.yml" becomes "a.yml".
std::string_view reusable_workflow_path(std::string_view reference) {
  while (reference.starts_with("./")) reference.remove_prefix(2);
  return reference;
}

}  // namespace vellumark::hosting
