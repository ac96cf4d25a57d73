/*
 * Keeps line totals of commits on disk between runs, as batch files in one folder per repository.
 * Storing writes a new batch that records the rules and the attributes state of each folder given,
 * and merges the folder once it holds too many batches. Reading lists the batches of the same
 * rules newest first, checks each one's checksum and recorded states against the working tree, and
 * joins those that still hold. Nothing is read or written until a store folder is set; that folder
 * and the bounds are shared by the whole process.
 */
#include "history/totals_store.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

#include "history/cache_folder_bound.h"
#include "history/commit_index/sodium_ready.h"
#include "history/repository_cache_name.h"
#include "state_files/replaced_file.h"
#include "state_files/state_file_lock.h"
#include "text/ascii_case.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// A file whose magic or format differs fails to parse and is passed over when read, so a change to
// the byte layout needs a new format number. The next merge removes such a file.
constexpr std::string_view kMagic = "VMLT";
constexpr std::uint32_t kFormat = 1;
constexpr std::string_view kBatchExtension = ".totals";
// An id is kept as its first 20 bytes: the whole of a 40-digit id, the first 40 digits of a
// 64-digit one.
constexpr std::size_t kKeyBytes = 20;
constexpr std::size_t kDigestBytes = 32;
// A batch past this is no batch of ours: 250,000 commits take 9 MiB.
constexpr std::uintmax_t kLargestBatch = 32u << 20;
// A ".gitattributes" past this is taken as unreadable: its batch then never holds.
constexpr std::uintmax_t kLargestAttributes = 4u << 20;
// Temp files a killed writer left behind go at the next merge once this old.
constexpr auto kStaleTemp = std::chrono::hours(1);

// Guards store_folder, a path that cannot be read while another thread replaces it. The three
// bounds below are single numbers, so atomics are enough for them.
std::mutex store_folder_mutex;
std::optional<fs::path> store_folder;
std::atomic<std::size_t> most_commits{kStoredCommitsPerRepository};
std::atomic<std::size_t> batches_before_merge{kBatchesBeforeMerge};
std::atomic<std::uintmax_t> most_bytes{kStoredTotalsBytes};

// Returns a copy, so callers do their file work without holding the mutex and keep one folder
// throughout a call even if another is set meanwhile.
std::optional<fs::path> current_store_folder() {
  std::lock_guard guard(store_folder_mutex);
  return store_folder;
}

template <std::size_t N>
std::string hex_of(const std::array<std::uint8_t, N>& bytes, std::size_t count = N) {
  // Writes the high half of each byte first, so 0x2c gives "2c". `count` takes only the leading
  // bytes and must not exceed N.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (std::size_t at = 0; at < count; ++at) {
    text += kDigits[bytes[at] >> 4];
    text += kDigits[bytes[at] & 15];
  }
  return text;
}

template <std::size_t N>
std::array<std::uint8_t, N> digest_of(std::string_view bytes) {
  // libsodium must be initialised before the hash is used. The hash takes no key, so equal bytes
  // give equal digests in every process, which both the checksums and the file names rely on.
  ready_sodium();
  std::array<std::uint8_t, N> digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                     0);
  return digest;
}

// Named from the common directory, so the linked worktrees of one repository share a folder. Their
// working trees may differ, which is why batches are checked against the attributes of the
// location that asks.
fs::path repository_folder(const fs::path& store, const RepositoryLocation& location) {
  return store / repository_cache_name(location.common_directory);
}

// Eight bytes make 16 hex digits and a dash. This only narrows the listing: rules that merely
// begin alike share a prefix, so batch_holds compares all 32 bytes.
std::string rules_prefix(const TotalsRules& rules) { return hex_of(rules, 8) + "-"; }

// A folder's ".gitattributes" as it is in the working tree: "" where there is none, "=" and
// the digest of its bytes where there is one, "?" where it cannot be read (never as it was).
std::string attributes_state(const fs::path& top, const std::string& folder) {
  fs::path file = folder.empty() ? top / ".gitattributes" : top / folder / ".gitattributes";
  std::error_code error;
  fs::file_status status = fs::status(file, error);
  // A status that could not be determined also counts as not existing here. Only a definite
  // not_found means that there is no file; anything else gives "?", so that a failed look is not
  // mistaken for absence.
  if (!fs::exists(status)) return status.type() == fs::file_type::not_found ? "" : "?";
  std::uintmax_t size = fs::file_size(file, error);
  if (error || size > kLargestAttributes) return "?";
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return "?";
  std::array<std::uint8_t, kDigestBytes> digest = digest_of<kDigestBytes>(bytes);
  // The digest goes in raw, not as hex: a state is 0, 1 or 33 bytes long, which fits the single
  // length byte batch_bytes gives it.
  return "=" + std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// The states of the folders asked so far in one read, each found once.
class AttributeStates {
 public:
  explicit AttributeStates(fs::path top) : top_(std::move(top)) {}
  // The reference stays valid while this object lives, since later insertions into a std::map do
  // not move its entries. A file that changes after its first look is not looked at again, so one
  // read judges all its batches alike.
  const std::string& of(const std::string& folder) {
    auto found = states_.find(folder);
    if (found == states_.end())
      found = states_.emplace(folder, attributes_state(top_, folder)).first;
    return found->second;
  }

 private:
  fs::path top_;
  std::map<std::string, std::string, std::less<>> states_;
};

// Lowest byte first: 300 in four bytes is 2c 01 00 00. Bits above the given width are dropped, and
// the width must not exceed 8, the size of the value.
void put_number(std::string& out, std::uint64_t value, std::size_t bytes) {
  for (std::size_t at = 0; at < bytes; ++at) out += static_cast<char>((value >> (8 * at)) & 0xff);
}

// Walks a view of bytes it does not own, so the buffer must outlive the reader and the pieces it
// hands out. A take that asks for more than is left returns false and consumes nothing.
class BatchReader {
 public:
  explicit BatchReader(std::string_view bytes) : rest_(bytes) {}
  bool take(std::size_t count, std::string_view& out) {
    if (rest_.size() < count) return false;
    out = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return true;
  }
  bool number(std::size_t bytes, std::uint64_t& value) {
    std::string_view raw;
    if (!take(bytes, raw)) return false;
    value = 0;
    for (std::size_t at = 0; at < bytes; ++at)
      value |= static_cast<std::uint64_t>(static_cast<unsigned char>(raw[at])) << (8 * at);
    return true;
  }
  bool done() const { return rest_.empty(); }
  std::size_t left() const { return rest_.size(); }

 private:
  std::string_view rest_;
};

using CommitKey = std::array<std::uint8_t, kKeyBytes>;

struct Batch {
  TotalsRules rules{};
  std::vector<std::pair<std::string, std::string>> folders;  // folder, attributes state
  std::vector<std::pair<CommitKey, CountedTotals>> totals;
};

// Must cut ids as TotalsByCommit does, so that a total read back under its shortened id finds the
// same key there.
std::optional<CommitKey> key_of_id(std::string_view id) {
  if (!text::is_hex_commit_id(id)) return std::nullopt;
  CommitKey key{};
  for (std::size_t at = 0; at < key.size(); ++at)
    key[at] = static_cast<std::uint8_t>(text::ascii_hex_value(id[2 * at]) << 4 |
                                        text::ascii_hex_value(id[2 * at + 1]));
  return key;
}

// Magic, format, rules, the folders with their states, the totals, and the checksum of all
// that, numbers little-endian.
std::string batch_bytes(const Batch& batch) {
  std::string out(kMagic);
  put_number(out, kFormat, 4);
  out.append(reinterpret_cast<const char*>(batch.rules.data()), batch.rules.size());
  put_number(out, batch.folders.size(), 4);
  for (const auto& [folder, state] : batch.folders) {
    put_number(out, folder.size(), 4);
    out += folder;
    put_number(out, state.size(), 1);
    out += state;
  }
  put_number(out, batch.totals.size(), 4);
  for (const auto& [key, totals] : batch.totals) {
    out.append(reinterpret_cast<const char*>(key.data()), key.size());
    put_number(out, totals.additions, 8);
    put_number(out, totals.deletions, 8);
  }
  std::array<std::uint8_t, kDigestBytes> checksum = digest_of<kDigestBytes>(out);
  out.append(reinterpret_cast<const char*>(checksum.data()), checksum.size());
  return out;
}

std::optional<Batch> parse_batch(std::string_view bytes) {
  // The least a file can hold before its counts: magic, format, rules and checksum. It also keeps
  // the subtraction below from wrapping around on a short file.
  if (bytes.size() < kMagic.size() + 4 + kDigestBytes * 2) return std::nullopt;
  std::string_view body = bytes.substr(0, bytes.size() - kDigestBytes);
  // Checked before any field is read, so a truncated or damaged file is turned down whole and
  // never yields part of its totals.
  std::array<std::uint8_t, kDigestBytes> checksum = digest_of<kDigestBytes>(body);
  if (bytes.substr(body.size()) !=
      std::string_view(reinterpret_cast<const char*>(checksum.data()), checksum.size()))
    return std::nullopt;
  BatchReader reader(body);
  std::string_view raw;
  std::uint64_t number = 0;
  if (!reader.take(kMagic.size(), raw) || raw != kMagic) return std::nullopt;
  if (!reader.number(4, number) || number != kFormat) return std::nullopt;
  Batch batch;
  if (!reader.take(kDigestBytes, raw)) return std::nullopt;
  std::copy(raw.begin(), raw.end(), batch.rules.begin());
  std::uint64_t folders = 0;
  // Each count is checked against the bytes left, so that a count no file holds allocates
  // nothing.
  if (!reader.number(4, folders) || folders > reader.left() / 5) return std::nullopt;
  // A folder takes at least 5 bytes, a 4-byte and a 1-byte length with both texts empty, as for
  // the root without an attributes file. With 50 bytes left, a count above 10 is therefore refused
  // before this reserve.
  batch.folders.reserve(folders);
  for (std::uint64_t f = 0; f < folders; ++f) {
    std::uint64_t length = 0;
    std::string_view folder;
    std::string_view state;
    // `length` serves twice, first for the folder and then for its state; the order of the
    // conditions matters, as each take uses the number read just before it.
    if (!reader.number(4, length) || !reader.take(length, folder) || !reader.number(1, length) ||
        !reader.take(length, state))
      return std::nullopt;
    batch.folders.emplace_back(std::string(folder), std::string(state));
  }
  std::uint64_t count = 0;
  constexpr std::size_t kEntryBytes = kKeyBytes + 16;
  // The totals must fill the rest exactly: two entries need 72 bytes, no more and no fewer. A
  // 4-byte count times 36 cannot overflow 64 bits, and the match is why the reads in the loop
  // below need no check.
  if (!reader.number(4, count) || count * kEntryBytes != reader.left()) return std::nullopt;
  batch.totals.reserve(count);
  for (std::uint64_t e = 0; e < count; ++e) {
    std::pair<CommitKey, CountedTotals> entry;
    reader.take(kKeyBytes, raw);
    std::copy(raw.begin(), raw.end(), entry.first.begin());
    reader.number(8, entry.second.additions);
    reader.number(8, entry.second.deletions);
    batch.totals.push_back(entry);
  }
  return batch;
}

struct ListedBatch {
  fs::path file;
  fs::file_time_type written;
};

// The batch files of the repository's folder with this prefix ("" for all), newest first.
std::vector<ListedBatch> listed_batches(const fs::path& folder, std::string_view prefix) {
  std::vector<ListedBatch> listed;
  std::error_code error;
  // A folder that does not exist yet sets the error and gives an empty range, so a repository with
  // nothing stored simply lists no batches.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(kBatchExtension)) continue;
    std::error_code entry_error;
    if (!entry.is_regular_file(entry_error)) continue;
    fs::file_time_type written = entry.last_write_time(entry_error);
    // A file removed between the listing and this look is passed over rather than listed with a
    // meaningless time.
    if (entry_error) continue;
    listed.push_back({entry.path(), written});
  }
  std::ranges::sort(listed, [](const ListedBatch& a, const ListedBatch& b) {
    // Equal write times fall back to the path, so the order does not depend on how the directory
    // lists its files.
    return a.written != b.written ? a.written > b.written : a.file > b.file;
  });
  return listed;
}

std::optional<Batch> read_batch(const fs::path& file) {
  std::error_code error;
  // The size is checked before reading, so an oversized file is never loaded into memory.
  std::uintmax_t size = fs::file_size(file, error);
  if (error || size > kLargestBatch) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;  // merged away meanwhile
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return parse_batch(bytes);
}

// Every folder recorded must be now as it was when the totals were counted; one changed, added or
// removed attributes file rules out the whole batch. A recorded "?" never matches, not even a
// current "?". A batch without folders holds on its rules alone.
bool batch_holds(const Batch& batch, const TotalsRules& rules, AttributeStates& states) {
  if (batch.rules != rules) return false;
  return std::ranges::all_of(batch.folders, [&](const auto& folder) {
    return folder.second != "?" && states.of(folder.first) == folder.second;
  });
}

// The batches of the folder that hold, newest first, within the bound on commits.
Batch gather_batches(const fs::path& folder, const RepositoryLocation& location,
                     const TotalsRules& rules) {
  AttributeStates states(location.inspected);
  Batch gathered;
  gathered.rules = rules;
  std::map<std::string, std::string> folders;
  const std::size_t bound = most_commits.load();
  for (const ListedBatch& listed : listed_batches(folder, rules_prefix(rules))) {
    std::optional<Batch> batch = read_batch(listed.file);
    if (!batch || !batch_holds(*batch, rules, states)) continue;
    // Batches are taken whole, and the first that does not fit ends the search. With a bound of
    // 100 and batches of 60, 30 and 20, newest first, the first two give 90 and the third would
    // make 110, so it is left out.
    if (gathered.totals.size() + batch->totals.size() > bound) break;
    // A folder already present keeps its state; the two cannot differ, since both batches matched
    // the same reading of the working tree.
    for (auto& [name, state] : batch->folders) folders.emplace(std::move(name), std::move(state));
    gathered.totals.insert(gathered.totals.end(), batch->totals.begin(), batch->totals.end());
  }
  gathered.folders.assign(folders.begin(), folders.end());
  return gathered;
}

// The name of the file written; nothing where it could not be.
std::optional<std::string> write_batch(const fs::path& folder, const Batch& batch) {
  std::string bytes = batch_bytes(batch);
  // The name comes from the content: 16 digits of the rules, a dash, 32 digits of the digest of
  // the bytes. Writing an identical batch again lands on the same file instead of adding one.
  std::string name = rules_prefix(batch.rules) + hex_of(digest_of<kDigestBytes>(bytes), 16) +
                     std::string(kBatchExtension);
  std::error_code error;
  fs::create_directories(folder, error);
  if (!replace_cache_file(folder / name, [&](const PieceSink& put) { put(bytes); }))
    return std::nullopt;
  return name;
}

// Merges the batches that hold into one and lets go of every other file: batches merged, of
// other rules, or unreadable, and stale temp files. One merge of a folder at a time, across
// processes too; a reader that listed a file merged meanwhile passes over it.
void merge_batches(const fs::path& store, const fs::path& folder,
                   const RepositoryLocation& location, const TotalsRules& rules) {
  std::expected<StateFileLock, std::string> lock = StateFileLock::acquire(folder / "merge");
  if (!lock) return;
  // Counted again under the lock, because another merge may have finished while this one waited.
  // Batches of all rules count, as in store_totals.
  if (listed_batches(folder, "").size() <= batches_before_merge.load()) return;  // merged meanwhile
  Batch merged = gather_batches(folder, location, rules);
  // A commit two batches hold (counted by two processes, say) is kept once.
  std::ranges::sort(merged.totals, {}, &std::pair<CommitKey, CountedTotals>::first);
  auto repeated =
      std::ranges::unique(merged.totals, {}, &std::pair<CommitKey, CountedTotals>::first);
  merged.totals.erase(repeated.begin(), repeated.end());
  std::string kept_name;
  if (!merged.totals.empty()) {
    std::optional<std::string> written = write_batch(folder, merged);
    // The merged batch is written before anything is removed, so a failed write leaves the old
    // batches in place.
    if (!written) return;
    // Stays empty when no batch held; the loop below then removes every batch it finds.
    kept_name = std::move(*written);
  }
  const auto now = fs::file_time_type::clock::now();
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    std::error_code entry_error;
    // If the merged bytes equal those of an existing batch, both have this name, and the check
    // keeps the file from being removed as an old one.
    if (name == kept_name || name.ends_with(".lock") || !entry.is_regular_file(entry_error))
      continue;
    const bool batch = name.ends_with(kBatchExtension);
    // Batch files go whatever their age, but another file may be a write still under way in some
    // process, so it goes only after an hour: one 59 minutes old stays, one 61 minutes old is
    // removed.
    if (!batch && now - entry.last_write_time(entry_error) < kStaleTemp) continue;
    fs::remove(entry.path(), entry_error);
  }
  keep_cache_within_bytes(store, folder, most_bytes.load());
}

}  // namespace

// Passing nothing turns the store off: reads then return no totals and stores do nothing. Files
// already written stay where they are.
void set_totals_store_folder(std::optional<fs::path> folder) {
  std::lock_guard guard(store_folder_mutex);
  store_folder = std::move(folder);
}

bool totals_store_in_use() { return current_store_folder().has_value(); }

// New bounds apply from the next use; files already stored are not touched until a later store
// sets off a merge.
void set_totals_store_bounds(std::size_t commits, std::size_t batches, std::uintmax_t bytes) {
  most_commits = commits;
  batches_before_merge = batches;
  most_bytes = bytes;
}

StoredTotals read_stored_totals(const RepositoryLocation& location, const TotalsRules& rules) {
  StoredTotals stored;
  std::optional<fs::path> store = current_store_folder();
  if (!store) return stored;
  Batch gathered = gather_batches(repository_folder(*store, location), location, rules);
  stored.totals.reserve(gathered.totals.size());
  // Ids come back as 40 digits, even those stored from 64. Only a merge removes repeats, so a
  // commit held by two batches is listed twice here, the newer batch's first.
  for (const auto& [key, totals] : gathered.totals) stored.totals.emplace_back(hex_of(key), totals);
  stored.folders.reserve(gathered.folders.size());
  for (auto& [folder, state] : gathered.folders) stored.folders.push_back(std::move(folder));
  return stored;
}

void store_totals(const RepositoryLocation& location, const TotalsRules& rules,
                  const std::vector<std::pair<std::string, CountedTotals>>& totals,
                  const std::vector<std::string>& folders) {
  std::optional<fs::path> store = current_store_folder();
  if (!store || totals.empty()) return;
  Batch batch;
  batch.rules = rules;
  AttributeStates states(location.inspected);
  for (const std::string& folder : folders) {
    const std::string& state = states.of(folder);
    // One such folder gives up the whole call, since the batch's totals share one list of folders
    // and could not be checked later.
    if (state == "?") return;  // rules that cannot be read are not kept
    batch.folders.emplace_back(folder, state);
  }
  batch.totals.reserve(totals.size());
  for (const auto& [id, counted] : totals)
    if (std::optional<CommitKey> key = key_of_id(id)) batch.totals.emplace_back(*key, counted);
  const fs::path folder = repository_folder(*store, location);
  // The batch must be on disk before the count below, so that it counts towards the bound and is
  // there for the merge to gather. With a bound of 8, the ninth batch sets off the merge.
  if (!write_batch(folder, batch)) return;
  // Batches past the bound are merged.
  if (listed_batches(folder, "").size() > batches_before_merge.load())
    merge_batches(*store, folder, location, rules);
}

}  // namespace vellumark
