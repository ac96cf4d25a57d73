#include "history/search_text_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include "history/cache_folder_bound.h"
#include "history/commit_index/sodium_ready.h"
#include "history/repository_cache_name.h"
#include "platform/regular_file.h"
#include "platform/unicode_case.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTextsMagic = "VMST";
// Raised whenever what a kept text holds would change: the layout, how `commit_search_text`
// joins a record, or how records are decoded.
constexpr std::uint32_t kTextsFormat = 2;
constexpr std::string_view kSegmentExtension = ".texts";
constexpr std::string_view kTextsTempPrefix = "new-";
// A block is written once it holds this much; one text may take it past.
constexpr std::size_t kTextsBlockBytes = 1u << 20;
// A commit whose text is longer than this is read from git each time, and a block past a few
// times it is no block of ours.
constexpr std::size_t kLongestText = 16u << 20;
constexpr std::size_t kLargestBlock = 3 * kLongestText;
// Temp files a killed writer left behind go at the next merge once this old.
constexpr auto kStaleTextsTemp = std::chrono::hours(1);
// A text's head: its id, the lengths with and without the body, and what of it is kept.
constexpr std::size_t kTextHead = 20 + 4 + 4 + 1;
constexpr unsigned char kWithoutApart = 1;    // the text without the body is kept apart
constexpr unsigned char kIdLinesLeftOut = 2;  // the lines of the id are left out of both

std::mutex texts_folder_mutex;
std::optional<fs::path> texts_folder;
std::atomic<std::size_t> segments_before_merge{kSearchSegmentsBeforeMerge};
std::atomic<std::uintmax_t> most_text_bytes{kKeptSearchTextBytes};

std::optional<fs::path> current_texts_folder() {
  std::lock_guard guard(texts_folder_mutex);
  return texts_folder;
}

fs::path repository_texts_folder(const fs::path& store, const RepositoryLocation& location) {
  return store / repository_cache_name(location.common_directory);
}

void put_text_number(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xff);
}

std::uint32_t text_number_at(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint32_t texts_checksum(std::string_view bytes) {
  return static_cast<std::uint32_t>(adler32_z(
      adler32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// The header every segment starts with: the format and the name of the mapping its texts were
// lowercased under.
std::string segment_header() {
  std::string header(kTextsMagic);
  put_text_number(header, kTextsFormat);
  const std::string name = platform::lowercase_mapping_name();
  put_text_number(header, static_cast<std::uint32_t>(name.size()));
  header += name;
  return header;
}

bool write_texts(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::vector<fs::path> listed_segments(const fs::path& folder) {
  std::vector<fs::path> segments;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    std::error_code entry_error;
    if (entry.path().extension() == kSegmentExtension && entry.is_regular_file(entry_error))
      segments.push_back(entry.path());
  }
  return segments;
}

// One segment read block by block: each block's bytes are handed on once its checksum holds;
// the reading stops at the first block that cannot be read whole.
class SegmentReader {
 public:
  // Nothing for a file that is gone, is none of ours, or was lowercased otherwise.
  static std::optional<SegmentReader> open(const fs::path& file, std::string_view header) {
    std::optional<platform::RegularFile> opened = platform::open_regular_file(file);
    if (!opened || opened->length < header.size()) return std::nullopt;
    std::string start(header.size(), '\0');
    if (!platform::read_at(*opened, start.data(), start.size(), 0) || start != header)
      return std::nullopt;
    return SegmentReader(std::move(*opened), header.size());
  }

  // The next block that holds, or nothing at the end (or at damage).
  std::optional<std::string_view> next_block() {
    unsigned char head[8];
    if (offset_ + sizeof head > file_.length ||
        !platform::read_at(file_, head, sizeof head, offset_))
      return std::nullopt;
    const std::uint32_t length = text_number_at(head);
    if (length > kLargestBlock || offset_ + sizeof head + length > file_.length)
      return std::nullopt;
    bytes_.resize(length);
    if (!platform::read_at(file_, bytes_.data(), length, offset_ + sizeof head))
      return std::nullopt;
    if (texts_checksum(bytes_) != text_number_at(head + 4)) return std::nullopt;
    offset_ += sizeof head + length;
    return std::string_view(bytes_);
  }

 private:
  SegmentReader(platform::RegularFile file, std::uint64_t offset)
      : file_(std::move(file)), offset_(offset) {}
  platform::RegularFile file_;
  std::uint64_t offset_;
  std::string bytes_;
};

// The texts of one block to `visit`; false where the block is not made of whole texts.
bool visit_block(std::string_view block,
                 const std::function<void(const StoredSearchText& text)>& visit) {
  while (!block.empty()) {
    if (block.size() < kTextHead) return false;
    const auto* head = reinterpret_cast<const unsigned char*>(block.data());
    StoredSearchText text;
    std::memcpy(text.id.data(), head, text.id.size());
    const std::uint32_t with_length = text_number_at(head + 20);
    const std::uint32_t without_length = text_number_at(head + 24);
    const bool apart = (head[28] & kWithoutApart) != 0;
    text.id_lines_left_out = (head[28] & kIdLinesLeftOut) != 0;
    const std::size_t length = kTextHead + with_length + (apart ? without_length : 0);
    if (length > block.size() || (!apart && without_length > with_length)) return false;
    text.with_body = block.substr(kTextHead, with_length);
    text.without_body = apart ? block.substr(kTextHead + with_length, without_length)
                              : text.with_body.substr(0, without_length);
    visit(text);
    block.remove_prefix(length);
  }
  return true;
}

// A new file in `folder` under a temp name, open for writing; -1 where none can be made.
int open_texts_temp(const fs::path& folder, fs::path& temp) {
  std::error_code error;
  fs::create_directories(folder, error);
  std::string pattern = (folder / (std::string(kTextsTempPrefix) + "XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) temp = pattern;
  return fd;
}

// A name no other segment has.
fs::path segment_name(const fs::path& folder) {
  ready_sodium();
  std::array<unsigned char, 12> random{};
  randombytes_buf(random.data(), random.size());
  std::array<char, 25> hex{};
  sodium_bin2hex(hex.data(), hex.size(), random.data(), random.size());
  return folder / (std::string(hex.data()) + std::string(kSegmentExtension));
}

// Closes the temp file and renames it into place as a segment; false (and the temp file gone)
// where that fails.
bool place_segment(int fd, const fs::path& temp, const fs::path& folder) {
  const bool closed = ::close(fd) == 0;
  if (closed && ::rename(temp.c_str(), segment_name(folder).c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

void remove_stale_texts_temps(const fs::path& folder) {
  std::error_code error;
  const auto now = fs::file_time_type::clock::now();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    std::error_code entry_error;
    if (!entry.path().filename().string().starts_with(kTextsTempPrefix)) continue;
    const fs::file_time_type written = entry.last_write_time(entry_error);
    if (!entry_error && now - written > kStaleTextsTemp) fs::remove(entry.path(), entry_error);
  }
}

// The folder's segments of this mapping merged into one: their blocks that hold are copied
// whole, the others dropped, and the segments merged go. Two processes merging at once only
// leave a text twice.
void merge_segments(const fs::path& folder) {
  remove_stale_texts_temps(folder);
  const std::string header = segment_header();
  std::vector<fs::path> merged;
  std::vector<SegmentReader> readers;
  for (const fs::path& file : listed_segments(folder)) {
    if (std::optional<SegmentReader> reader = SegmentReader::open(file, header)) {
      merged.push_back(file);
      readers.push_back(std::move(*reader));
    }
  }
  if (merged.size() <= segments_before_merge.load()) return;
  fs::path temp;
  const int fd = open_texts_temp(folder, temp);
  if (fd < 0) return;
  bool written = write_texts(fd, header);
  for (SegmentReader& reader : readers) {
    while (written) {
      std::optional<std::string_view> block = reader.next_block();
      if (!block) break;
      std::string head;
      put_text_number(head, static_cast<std::uint32_t>(block->size()));
      put_text_number(head, texts_checksum(*block));
      written = write_texts(fd, head) && write_texts(fd, *block);
    }
  }
  if (!written) {
    ::close(fd);
    ::unlink(temp.c_str());
    return;
  }
  if (!place_segment(fd, temp, folder)) return;
  std::error_code error;
  for (const fs::path& file : merged) fs::remove(file, error);
}

}  // namespace

std::string search_text_id_lines(const CommitIndexId& id) {
  std::string hex = commit_index_id_text(id);
  std::string lines = hex + '\n';
  lines.append(hex, 0, 7);
  lines += '\n';
  return lines;
}

void set_search_text_folder(std::optional<fs::path> folder) {
  std::lock_guard guard(texts_folder_mutex);
  texts_folder = std::move(folder);
}

bool search_texts_kept() { return current_texts_folder().has_value(); }

void set_search_text_bounds(std::size_t segments, std::uintmax_t bytes) {
  segments_before_merge.store(segments);
  most_text_bytes.store(bytes);
}

void visit_stored_search_texts(const RepositoryLocation& location,
                               const std::function<void(const StoredSearchText& text)>& visit) {
  std::optional<fs::path> store = current_texts_folder();
  if (!store) return;
  const std::string header = segment_header();
  for (const fs::path& file : listed_segments(repository_texts_folder(*store, location))) {
    std::optional<SegmentReader> reader = SegmentReader::open(file, header);
    if (!reader) continue;  // merged away meanwhile, or none of ours
    while (std::optional<std::string_view> block = reader->next_block())
      if (!visit_block(*block, visit)) break;
  }
}

SearchTextSegment::SearchTextSegment(const RepositoryLocation& location) {
  if (std::optional<fs::path> store = current_texts_folder()) {
    store_ = *store;
    folder_ = repository_texts_folder(*store, location);
  } else {
    failed_ = true;
  }
}

SearchTextSegment::~SearchTextSegment() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

bool SearchTextSegment::open_file() {
  if (fd_ >= 0 || failed_) return !failed_;
  fd_ = open_texts_temp(folder_, temp_);
  failed_ = fd_ < 0 || !write_texts(fd_, segment_header());
  return !failed_;
}

void SearchTexts::add(const CommitIndexId& id, std::string_view with_body,
                      std::string_view without_body) {
  if (with_body.size() + without_body.size() > kLongestText) return;
  // Nearly always both begin with the lines of the id, which the id gives again, and the text
  // without the body begins the one with it, and is kept only once.
  const std::string id_lines = search_text_id_lines(id);
  const bool left_out = with_body.starts_with(id_lines) && without_body.starts_with(id_lines);
  if (left_out) {
    with_body.remove_prefix(id_lines.size());
    without_body.remove_prefix(id_lines.size());
  }
  const bool apart = !with_body.starts_with(without_body);
  bytes_.append(reinterpret_cast<const char*>(id.data()), id.size());
  put_text_number(bytes_, static_cast<std::uint32_t>(with_body.size()));
  put_text_number(bytes_, static_cast<std::uint32_t>(without_body.size()));
  bytes_ += static_cast<char>((apart ? kWithoutApart : 0) | (left_out ? kIdLinesLeftOut : 0));
  bytes_ += with_body;
  if (apart) bytes_ += without_body;
  ++count_;
}

void SearchTextSegment::add(SearchTexts&& texts) {
  std::lock_guard lock(mutex_);
  if (failed_ || texts.count_ == 0) return;
  block_ += texts.bytes_;
  texts_ += texts.count_;
  if (block_.size() >= kTextsBlockBytes) write_block();
}

void SearchTextSegment::write_block() {
  if (block_.empty() || !open_file()) return;
  std::string head;
  put_text_number(head, static_cast<std::uint32_t>(block_.size()));
  put_text_number(head, texts_checksum(block_));
  failed_ = !write_texts(fd_, head) || !write_texts(fd_, block_);
  block_.clear();
}

void SearchTextSegment::finish() {
  std::lock_guard lock(mutex_);
  if (texts_ == 0 || failed_) return;
  write_block();
  if (failed_) return;
  const int fd = std::exchange(fd_, -1);
  if (!place_segment(fd, temp_, folder_)) return;
  merge_segments(folder_);
  keep_cache_within_bytes(store_, folder_, most_text_bytes.load());
}

}  // namespace vellumark
