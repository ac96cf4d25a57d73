#include "history/kept_text_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "history/commit_index/commit_index_store.h"
#include "history/history_log_stream.h"
#include "history/history_object_records.h"
#include "history/range_reads.h"
#include "history/search_text_store.h"
#include "reference_filter/reference_filter.h"
#include "text/ascii_case.h"

namespace vellumark {
namespace {

// The place of each id in the walk, by open addressing on the id's first bytes: ids are hashes.
class WalkPlaces {
 public:
  explicit WalkPlaces(const std::vector<CommitIndexId>& walk)
      : walk_(walk),
        slots_(std::bit_ceil(std::max<std::size_t>(2 * walk.size(), 16)), kEmpty),
        mask_(slots_.size() - 1) {
    for (std::uint32_t place = 0; place < walk.size(); ++place) {
      std::size_t slot = first_slot(walk[place]);
      while (slots_[slot] != kEmpty) slot = (slot + 1) & mask_;
      slots_[slot] = place;
    }
  }

  std::optional<std::uint32_t> find(const CommitIndexId& id) const {
    for (std::size_t slot = first_slot(id); slots_[slot] != kEmpty; slot = (slot + 1) & mask_)
      if (walk_[slots_[slot]] == id) return slots_[slot];
    return std::nullopt;
  }

 private:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
  std::size_t first_slot(const CommitIndexId& id) const {
    std::uint64_t head = 0;
    std::memcpy(&head, id.data(), sizeof head);
    return static_cast<std::size_t>(head) & mask_;
  }

  const std::vector<CommitIndexId>& walk_;
  std::vector<std::uint32_t> slots_;
  std::size_t mask_;
};

// The ids of the walk, in order: from the commit index where it serves, else git's walk.
// Nothing for an id that is no SHA-1 id.
Result<std::optional<std::vector<CommitIndexId>>> walk_ids(const std::filesystem::path& repository,
                                                           std::span<const HistoryRoot> roots) {
  if (auto indexed = commit_ids_walked_by_index(repository, roots, std::nullopt)) return indexed;
  std::vector<CommitIndexId> ids;
  bool all_sha1 = true;
  VM_TRY(stream_history_walk(repository, roots, [&](HistoryWalkEntry&& entry) -> Result<void> {
    std::optional<CommitIndexId> id = parse_commit_index_id(entry.id);
    if (id)
      ids.push_back(*id);
    else
      all_sha1 = false;
    return {};
  }));
  if (!all_sha1) return std::nullopt;
  return ids;
}

// One commit's texts as a read of its record gives them, lowercased: with the body, and
// without it. The one without is nearly always the start of the other, which is then all
// there is to lowercase.
struct ReadText {
  std::string with_body;
  std::string without_body;
};
ReadText read_text_of(const HistoryCommit& record) {
  std::string with_body = commit_search_text(record, true);
  const std::size_t without_length = with_body.size() - record.body.size();
  const bool ascii =
      std::ranges::all_of(with_body, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string without_body =
      ascii ? std::string() : lowercase_reference_text(commit_search_text(record, false));
  std::string lowered = lowercase_reference_text(with_body);
  if (ascii) without_body = lowered.substr(0, without_length);
  return {std::move(lowered), std::move(without_body)};
}

constexpr std::size_t kTextsPiece = 64u << 10;

// The commits at `missing` (places in `walk`) read from git, a few batches side by side: each
// one's texts are kept in `segment`, and the ids of those `holds` takes are handed to `take`.
Result<void> read_missing_texts(
    const std::filesystem::path& repository, const std::vector<CommitIndexId>& walk,
    const std::vector<std::uint32_t>& missing, SearchTextSegment& segment,
    const std::function<bool(std::string_view with_body, std::string_view without_body)>& holds,
    const std::function<void(std::string_view id)>& take) {
  static const CommitDecorations kNoDecorations;
  RangeReads<std::string> reads(
      history_record_reads(),
      [&](const ListedIds& ids) -> Result<std::vector<std::string>> {
        std::vector<std::string> found;
        SearchTexts texts;
        VM_TRY(visit_history_records_from_objects(
            repository, ids, kNoDecorations, [&](HistoryCommit&& record) -> Result<void> {
              std::optional<CommitIndexId> id = parse_commit_index_id(record.id);
              if (!id)
                return std::unexpected(AppError::git_failed("unexpected commit history output"));
              ReadText text = read_text_of(record);
              if (holds(text.with_body, text.without_body)) found.push_back(std::move(record.id));
              texts.add(*id, text.with_body, text.without_body);
              // Handed on in small pieces: the readers' threads hold little of them at a time.
              if (texts.bytes() >= kTextsPiece) segment.add(std::exchange(texts, {}));
              return {};
            }));
        segment.add(std::move(texts));
        return found;
      },
      [](const std::string& id) { return std::string_view(id); },
      [&](std::string&& id) -> Result<void> {
        take(id);
        return {};
      });
  return reads.run([&](const RangeReads<std::string>::IdSink& sink) -> Result<void> {
    for (std::uint32_t place : missing) VM_TRY(sink(commit_index_id_text(walk[place])));
    return {};
  });
}

}  // namespace

std::optional<Result<std::vector<std::string>>> search_kept_texts(
    const std::filesystem::path& repository, std::span<const HistoryRoot> roots,
    const PreparedCommitSearch& search, bool include_body) {
  if (!search_texts_kept() || search.id_mode) return std::nullopt;
  std::optional<RepositoryLocation> location = locate_repository(repository);
  if (!location) return std::nullopt;
  if (roots.empty()) return std::vector<std::string>{};
  Result<std::optional<std::vector<CommitIndexId>>> walked = walk_ids(repository, roots);
  if (!walked) return std::unexpected(std::move(walked).error());
  if (!*walked) return std::nullopt;
  const std::vector<CommitIndexId>& walk = **walked;
  if (walk.size() >= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;

  const WalkPlaces places(walk);
  std::vector<bool> kept(walk.size(), false);
  std::vector<bool> matched(walk.size(), false);
  auto holds = [&](std::string_view with_body, std::string_view without_body) {
    return (include_body ? with_body : without_body).find(search.text) != std::string_view::npos;
  };
  // Without a line feed, and with something no id holds, the search text can be found in the
  // lines of the id only if it is found in the rest.
  const bool may_be_in_id_lines =
      search.text.find('\n') != std::string::npos ||
      std::ranges::all_of(search.text, [](char c) { return text::ascii_hex_value(c) >= 0; });
  std::string whole_with;
  std::string whole_without;
  visit_stored_search_texts(*location, [&](const StoredSearchText& text) {
    std::optional<std::uint32_t> place = places.find(text.id);
    if (!place || kept[*place]) return;
    kept[*place] = true;
    if (!text.id_lines_left_out || !may_be_in_id_lines) {
      matched[*place] = holds(text.with_body, text.without_body);
      return;
    }
    whole_with = search_text_id_lines(text.id);
    whole_without = whole_with;
    whole_with += text.with_body;
    whole_without += text.without_body;
    matched[*place] = holds(whole_with, whole_without);
  });

  std::vector<std::uint32_t> missing;
  for (std::uint32_t place = 0; place < walk.size(); ++place)
    if (!kept[place]) missing.push_back(place);
  if (!missing.empty()) {
    SearchTextSegment segment(*location);
    Result<void> read =
        read_missing_texts(repository, walk, missing, segment, holds, [&](std::string_view id) {
          if (std::optional<CommitIndexId> parsed = parse_commit_index_id(id))
            if (auto place = places.find(*parsed)) matched[*place] = true;
        });
    if (!read) return std::unexpected(std::move(read).error());
    segment.finish();
  }

  std::vector<std::string> matches;
  for (std::uint32_t place = 0; place < walk.size(); ++place)
    if (matched[place]) matches.push_back(commit_index_id_text(walk[place]));
  return matches;
}

}  // namespace vellumark
