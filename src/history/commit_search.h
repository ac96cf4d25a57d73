#pragma once

// Which commits of the history match a free search text: by id prefix ("sha:" with 4 to 40
// hexadecimal digits, or 7 to 40 digits alone) or by text in id, subject, author and
// optionally the message body.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "history/history_commit.h"
#include "history/history_record_read.h"
#include "history/history_records.h"
#include "repository/call_context.h"

namespace vellumark {

struct HistoryFilter;

// The search text as the matcher uses it: trimmed of Unicode white space, fully lowercased,
// and whether it names an id prefix.
struct PreparedCommitSearch {
  std::string text;
  bool id_mode = false;
  std::string id_prefix;  // the hexadecimal digits, lowercased, in id mode
};

PreparedCommitSearch prepare_commit_search(std::string_view search_query);
// The text a commit is searched in before it is lowercased: id, short id, subject, author name
// and e-mail, each ended by a line feed, then the body where it is searched too.
std::string commit_search_text(const HistoryCommit& commit, bool include_body);
bool commit_matches_search(const PreparedCommitSearch& search, const HistoryCommit& commit,
                           bool include_body);

// The ids of the commits of the roots' walk that pass the filter and match, in walk order.
Result<std::vector<std::string>> search_history_records(const std::filesystem::path& path,
                                                        std::span<const HistoryRoot> roots,
                                                        const CommitDecorations& decorations,
                                                        const HistoryFilter& filter,
                                                        const PreparedCommitSearch& search,
                                                        bool include_body);

Result<CommitSearchResult> search_commits(const CallContext& call, const std::string& query,
                                          const std::string& search_query, bool include_body,
                                          std::uint64_t generation,
                                          std::span<const std::string> pinned_branches);

}  // namespace vellumark
