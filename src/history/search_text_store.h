#pragma once

// The texts a search looks for words in, kept between launches in the cache folder: a commit's
// text never changes, so a search of a long history reads them from one file after another
// rather than every commit object from git. Each repository has a folder of its own, named by a
// digest of its common git directory, holding segments. A segment is one file, written whole
// under a temp name and renamed into place (a reader sees it whole or not at all), its texts in
// blocks that are each checked against their checksum when read: a damaged block is passed
// over and its commits are read from git again. The texts are kept lowercased, with the name of
// the mapping that lowercased them (the library's version and the language of the locale): a
// segment lowercased under another is passed over. Once a repository has many segments they are
// merged into one, and once all repositories' texts grow past their bound the least recently
// written repositories' folders leave. Any number of processes may read and write side by side.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "history/commit_index/commit_index.h"
#include "repository/repository_stamp.h"

namespace vellumark {

// Where the texts are kept. Without a folder (the start) nothing is kept.
void set_search_text_folder(std::optional<std::filesystem::path> folder);
bool search_texts_kept();

// One commit's text, lowercased, as the search compares it: with its body, and without. Both
// begin with the id and the short id, each ended by a line feed, which are left out where
// `id_lines_left_out` says so (nearly always: a third of a short message's text).
struct StoredSearchText {
  CommitIndexId id;
  std::string_view with_body;
  std::string_view without_body;
  bool id_lines_left_out = false;
};

// The lines of the id and the short id the texts begin with.
std::string search_text_id_lines(const CommitIndexId& id);

// Every kept text of the repository, segment by segment (a commit may come more than once); no
// call of `visit` where none are kept.
void visit_stored_search_texts(const RepositoryLocation& location,
                               const std::function<void(const StoredSearchText& text)>& visit);

// Texts gathered for a segment, a batch at a time.
class SearchTexts {
 public:
  void add(const CommitIndexId& id, std::string_view with_body, std::string_view without_body);
  std::size_t size() const { return count_; }
  std::size_t bytes() const { return bytes_.size(); }

 private:
  friend class SearchTextSegment;
  std::string bytes_;
  std::size_t count_ = 0;
};

// The texts of a new segment, kept once `finish` is called; dropped otherwise. Texts may be
// added from several threads at once.
class SearchTextSegment {
 public:
  explicit SearchTextSegment(const RepositoryLocation& location);
  SearchTextSegment(const SearchTextSegment&) = delete;
  SearchTextSegment& operator=(const SearchTextSegment&) = delete;
  ~SearchTextSegment();

  void add(SearchTexts&& texts);
  // Renames the segment into place (where it holds any text), and merges the repository's
  // segments once they are many. A failure to write only loses the segment.
  void finish();

 private:
  bool open_file();
  void write_block();

  std::mutex mutex_;
  std::filesystem::path store_;
  std::filesystem::path folder_;
  std::filesystem::path temp_;
  int fd_ = -1;
  bool failed_ = false;
  std::size_t texts_ = 0;
  std::string block_;
};

// The bounds: how many segments a repository holds before they are merged, and how many bytes
// all repositories keep together (the least recently written leave first). Tests lower them.
inline constexpr std::size_t kSearchSegmentsBeforeMerge = 8;
inline constexpr std::uintmax_t kKeptSearchTextBytes = 512u << 20;
void set_search_text_bounds(std::size_t segments, std::uintmax_t bytes);

}  // namespace vellumark
