/*
 * Answers a free-text commit search with the ids of the matching commits. `search_commits` opens
 * the call, normalizes the text, then reads the roots and compiles the history filter, and
 * `search_history_records` picks the cheapest reading that can decide a match. An id search
 * without filter terms needs only the walk, a text search without them tries the kept texts first,
 * and what is left reads whole records. A commit has to pass both the filter and the search.
 */
#include "history/commit_search.h"

#include <algorithm>

#include "history/history_call_opening.h"
#include "history/history_filter.h"
#include "history/history_log_stream.h"
#include "history/kept_text_search.h"
#include "reference_filter/reference_filter.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

bool all_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

}  // namespace

PreparedCommitSearch prepare_commit_search(std::string_view search_query) {
  PreparedCommitSearch search;
  // Lowercasing comes before the prefix test, so "SHA:ABCD" is read like "sha:abcd" and
  // `id_prefix` is already lowercase for the comparisons below.
  search.text = lowercase_reference_text(trim_unicode_space(search_query));
  std::string_view q = search.text;
  bool prefixed = q.starts_with("sha:");
  std::string_view digits = prefixed ? q.substr(4) : q;
  // Bare digits need seven, since a shorter word such as "face" is as likely to be text. So
  // "sha:face" is an id search, "face" a text search, and "sha:fac" is searched as text with its
  // prefix included.
  std::size_t shortest = prefixed ? 4 : 7;
  if (digits.size() >= shortest && digits.size() <= 40 && all_hex(digits)) {
    search.id_mode = true;
    search.id_prefix = std::string(digits);
  }
  return search;
}

std::string commit_search_text(const HistoryCommit& commit, bool include_body) {
  std::string joined = commit.id;
  for (const std::string* part :
       {&commit.short_id, &commit.subject, &commit.author.name, &commit.author.email}) {
    // The line feed keeps fields apart: a search text without one cannot match the end of one
    // field joined to the start of the next.
    joined += '\n';
    joined += *part;
  }
  joined += '\n';
  if (include_body) joined += commit.body;
  return joined;
}

bool commit_matches_search(const PreparedCommitSearch& search, const HistoryCommit& commit,
                           bool include_body) {
  // In id mode the other fields are not looked at, so a subject that quotes the id does not match.
  if (search.id_mode) return lowercase_reference_text(commit.id).starts_with(search.id_prefix);
  return lowercase_reference_text(commit_search_text(commit, include_body)).find(search.text) !=
         std::string::npos;
}

Result<std::vector<std::string>> search_history_records(const std::filesystem::path& path,
                                                        std::span<const HistoryRoot> roots,
                                                        const CommitDecorations& decorations,
                                                        const HistoryFilter& filter,
                                                        const PreparedCommitSearch& search,
                                                        bool include_body) {
  // An id search without history terms needs only the ids: the walk without messages.
  if (search.id_mode && filter.empty()) {
    std::vector<std::string> matches;
    VM_TRY(stream_history_walk(path, roots, [&](HistoryWalkEntry&& entry) -> Result<void> {
      if (lowercase_reference_text(entry.id).starts_with(search.id_prefix))
        matches.push_back(std::move(entry.id));
      return {};
    }));
    return matches;
  }
  // A text search without history terms needs only each commit's text, kept between searches.
  if (filter.empty())
    if (auto kept = search_kept_texts(path, roots, search, include_body)) return std::move(*kept);
  // One walk of the whole history, the records read and tested side by side.
  return find_history_records(path, roots, decorations, [&](const HistoryCommit& record) {
    // Records are tested side by side, so this test only reads what it captures.
    return history_filter_matches(filter, record) &&
           commit_matches_search(search, record, include_body);
  });
}

Result<CommitSearchResult> search_commits(const CallContext& call, const std::string& query,
                                          const std::string& search_query, bool include_body,
                                          std::uint64_t generation,
                                          std::span<const std::string> pinned_branches) {
  const std::filesystem::path& path = call.repository();
  HistoryCallOpening opening = VM_TRY(open_history_call(call));
  CommitSearchResult result;
  result.generation = generation;
  result.repository = std::move(opening.snapshot);
  PreparedCommitSearch search = prepare_commit_search(search_query);
  // An empty text would be found in every commit. The answer is then the snapshot and generation
  // with no matches, before any reference is read.
  if (search.text.empty()) return result;

  HistoryCallRoots roots = VM_TRY(read_history_call_roots(call, query, pinned_branches));
  CommitDecorations decorations = build_commit_decorations(roots.references.references);
  HistoryFilter filter = VM_TRY(compile_history_filter(path, query));
  result.matches =
      VM_TRY(search_history_records(path, roots.roots, decorations, filter, search, include_body));
  return result;
}

}  // namespace vellumark
