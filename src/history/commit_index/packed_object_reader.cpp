#include "history/commit_index/packed_object_reader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace vellumark {
namespace {

// Windows of a few megabytes: the pages touched stay resident only while their window is
// mapped, and one mapping serves thousands of commits.
constexpr std::uint64_t kWindow = std::uint64_t{4} << 20;
// An object header is a type and a size of at most 64 bits, seven bits a byte after the first.
constexpr std::uint64_t kLongestHeader = 10;
// A larger commit is left to git.
constexpr std::uint64_t kLargestCommit = std::uint64_t{64} << 20;
// The most bytes deflate takes for `size` bytes: its stored blocks add 5 bytes for each 16 KiB,
// and the stream's own header and checksum 6; more, to spare.
std::uint64_t most_deflated(std::uint64_t size) { return size + size / 1000 + 64; }

}  // namespace

std::optional<PackedObjectReader> PackedObjectReader::open(const std::filesystem::path& pack) {
  std::optional<platform::RegularFile> file = platform::open_regular_file(pack);
  if (!file) return std::nullopt;
  std::array<unsigned char, 8> head{};
  if (!platform::read_at(*file, head.data(), head.size(), 0) ||
      std::memcmp(head.data(), "PACK", 4) != 0)
    return std::nullopt;
  PackedObjectReader reader(std::move(*file));
  if (inflateInit(&reader.stream_) != Z_OK) return std::nullopt;
  reader.stream_ready_ = true;
  return reader;
}

PackedObjectReader::PackedObjectReader(PackedObjectReader&& other) noexcept
    : file_(std::move(other.file_)),
      window_(std::exchange(other.window_, nullptr)),
      window_start_(other.window_start_),
      window_length_(other.window_length_),
      stream_ready_(std::exchange(other.stream_ready_, false)) {
  // zlib's state points back at its stream: a moved stream is started anew.
  if (stream_ready_) {
    inflateEnd(&other.stream_);
    stream_ = z_stream{};
    stream_ready_ = inflateInit(&stream_) == Z_OK;
  }
}

PackedObjectReader::~PackedObjectReader() {
  unmap();
  if (stream_ready_) inflateEnd(&stream_);
}

void PackedObjectReader::unmap() {
  if (window_) ::munmap(const_cast<unsigned char*>(window_), window_length_);
  window_ = nullptr;
  window_length_ = 0;
}

bool PackedObjectReader::map(std::uint64_t offset, std::uint64_t length) {
  if (window_ && offset >= window_start_ &&
      std::min(offset + length, file_.length) <= window_start_ + window_length_)
    return true;
  unmap();
  static const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset - offset % page;
  if (start >= file_.length) return false;
  const std::uint64_t wanted = std::max(kWindow, offset - start + length);
  const std::uint64_t mapped = std::min(wanted, file_.length - start);
  void* window = ::mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, file_.descriptor.get(),
                        static_cast<off_t>(start));
  if (window == MAP_FAILED) return false;
  window_ = static_cast<const unsigned char*>(window);
  window_start_ = start;
  window_length_ = mapped;
  return true;
}

bool PackedObjectReader::read_commit(std::uint64_t offset, std::string& into) {
  if (!stream_ready_ || offset >= file_.length || !map(offset, kLongestHeader)) return false;
  const unsigned char* bytes = window_ + (offset - window_start_);
  std::uint64_t available = window_start_ + window_length_ - offset;
  std::uint64_t at = 0;
  unsigned char byte = bytes[at++];
  if (((byte >> 4) & 7) != kCommitType) return false;
  std::uint64_t size = byte & 0x0f;
  for (unsigned shift = 4; byte & 0x80; shift += 7) {
    if (at >= available || shift > 57) return false;
    byte = bytes[at++];
    size |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
  }
  // Far past any commit git writes, and within what one inflate call takes.
  if (size > kLargestCommit) return false;
  if (!map(offset, at + most_deflated(size))) return false;
  bytes = window_ + (offset - window_start_) + at;
  available = window_start_ + window_length_ - offset - at;
  into.resize(size);
  if (inflateReset(&stream_) != Z_OK) return false;
  stream_.next_in = const_cast<unsigned char*>(bytes);
  stream_.avail_in = static_cast<uInt>(std::min<std::uint64_t>(available, most_deflated(size)));
  stream_.next_out = reinterpret_cast<unsigned char*>(into.data());
  stream_.avail_out = static_cast<uInt>(size);
  // Nothing past the stated size: a stream that would write more is no such object.
  const int status = inflate(&stream_, Z_FINISH);
  return status == Z_STREAM_END && stream_.total_out == size;
}

}  // namespace vellumark
