#pragma once

// The commits only the reflog still reaches: named by a reflog entry, reached by no ref and not
// by HEAD (left behind by a reset or an amend, say), each once with the first entry git printed.
// The newest stash counts as reached ("--all" holds it); an older one is lost like any other.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"

namespace vellumark {

struct ReflogEntry {
  std::string selector;  // the ref's full name and the entry's position, "HEAD@{2}"
  std::string commit;
  std::string short_commit;
  std::string message;  // the reflog subject; may be empty
  std::uint64_t created_at = 0;
  bool operator==(const ReflogEntry&) const = default;
};

inline constexpr int kReflogEntriesRead = 2000;
inline constexpr std::size_t kLostCommitsListed = 200;

Result<std::vector<ReflogEntry>> list_reflog_work(const std::filesystem::path& path);

// One record: selector, commit, short commit, timestamp, subject (which keeps any further
// U+001F).
Result<ReflogEntry> parse_reflog_entry(std::string_view record);

}  // namespace vellumark
