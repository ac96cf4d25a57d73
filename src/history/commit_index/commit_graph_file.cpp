#include "history/commit_index/commit_graph_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// The file's layout, as git's commit-graph format documents it: a header ("CGPH", version 1,
// hash version 1 for SHA-1, the number of chunks, the number of base layers), a table of
// chunks (a 4-byte id and an 8-byte offset each, closed by an id of zero), the chunks, and a
// trailing checksum. All numbers are big-endian.
constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kChunkEntryBytes = 12;
constexpr std::size_t kIdBytes = 20;
constexpr std::size_t kFanoutBytes = std::size_t{256} * 4;
// A commit's data: its tree's id, its first and second parent, its generation and time.
constexpr std::size_t kCommitDataBytes = kIdBytes + 16;
constexpr std::uint32_t kNoParent = 0x7000'0000;
constexpr std::uint32_t kMoreParents = 0x8000'0000;  // second parent: a place in the edge list
constexpr std::uint32_t kLastEdge = 0x8000'0000;
constexpr std::uint64_t kTimeBits = (1ull << 34) - 1;
// Far above any real history; beyond it the file is damaged, not a size to allocate.
constexpr std::uint64_t kMostCommits = 1ull << 28;

constexpr std::uint32_t chunk_id(const char (&name)[5]) {
  return (std::uint32_t{static_cast<unsigned char>(name[0])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(name[1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(name[2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(name[3])};
}

std::uint32_t be32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

std::uint64_t be64(const unsigned char* bytes) {
  return (std::uint64_t{be32(bytes)} << 32) | be32(bytes + 4);
}

class ReadOnlyFile {
 public:
  // Without waiting on what is no file: a pipe in a graph's place would hold the open.
  explicit ReadOnlyFile(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode))
      size_ = static_cast<std::uint64_t>(info.st_size);
  }
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  std::uint64_t size() const { return size_; }

  // Exactly `bytes` bytes from `offset`, or false.
  bool read(std::uint64_t offset, void* into, std::size_t bytes) const {
    if (fd_ < 0 || offset > size_ || bytes > size_ - offset) return false;
    auto* out = static_cast<unsigned char*>(into);
    while (bytes > 0) {
      ssize_t n = ::pread(fd_, out, bytes, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out += n;
      offset += static_cast<std::uint64_t>(n);
      bytes -= static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

struct Chunk {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  bool present = false;
};

struct Chunks {
  Chunk fanout;
  Chunk ids;
  Chunk data;
  Chunk edges;
  Chunk bases;
};

// The chunks read, by id, and where each is kept.
constexpr std::pair<std::uint32_t, Chunk Chunks::*> kReadChunks[] = {
    {chunk_id("OIDF"), &Chunks::fanout}, {chunk_id("OIDL"), &Chunks::ids},
    {chunk_id("CDAT"), &Chunks::data},   {chunk_id("EDGE"), &Chunks::edges},
    {chunk_id("BASE"), &Chunks::bases},
};

// The header and chunk table of a layer that should stand on `bases` layers; nothing for
// another version, another hash or a table that does not fit the file.
std::optional<Chunks> read_chunk_table(const ReadOnlyFile& file, std::size_t bases) {
  std::array<unsigned char, kHeaderBytes> header{};
  if (!file.read(0, header.data(), header.size()) || std::memcmp(header.data(), "CGPH", 4) != 0 ||
      header[4] != 1 || header[5] != 1 || header[7] != bases)
    return std::nullopt;
  const std::size_t count = header[6];
  std::vector<unsigned char> table((count + 1) * kChunkEntryBytes);
  if (!file.read(kHeaderBytes, table.data(), table.size())) return std::nullopt;
  const std::uint64_t content_start = kHeaderBytes + table.size();
  if (file.size() < content_start + kIdBytes) return std::nullopt;
  const std::uint64_t content_end = file.size() - kIdBytes;  // the checksum follows
  Chunks chunks;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* entry = table.data() + i * kChunkEntryBytes;
    const std::uint64_t offset = be64(entry + 4);
    const std::uint64_t next = be64(entry + kChunkEntryBytes + 4);
    if (offset < content_start || next < offset || next > content_end) return std::nullopt;
    Chunk chunk{offset, next - offset, true};
    // Generation data and Bloom filters are not needed here.
    for (const auto& [id, member] : kReadChunks)
      if (be32(entry) == id) chunks.*member = chunk;
  }
  if (be32(table.data() + count * kChunkEntryBytes) != 0) return std::nullopt;
  if (!chunks.fanout.present || chunks.fanout.size != kFanoutBytes || !chunks.ids.present ||
      !chunks.data.present || (bases > 0) != chunks.bases.present)
    return std::nullopt;
  return chunks;
}

bool read_bytes(const ReadOnlyFile& file, const Chunk& chunk, std::vector<unsigned char>& into) {
  into.resize(chunk.size);
  return file.read(chunk.offset, into.data(), into.size());
}

// The parents of one commit's data to `into`: places below `limit`, the end of this layer.
bool add_parents(const unsigned char* data, std::span<const unsigned char> edges,
                 std::uint64_t limit, std::vector<std::uint32_t>& into) {
  const std::uint32_t first = be32(data + kIdBytes);
  const std::uint32_t second = be32(data + kIdBytes + 4);
  if (first == kNoParent) return second == kNoParent;
  if (first >= limit) return false;
  into.push_back(first);
  if (second == kNoParent) return true;
  if ((second & kMoreParents) == 0) {
    if (second >= limit) return false;
    into.push_back(second);
    return true;
  }
  for (std::size_t edge = second & ~kMoreParents;; ++edge) {
    if ((edge + 1) * 4 > edges.size()) return false;
    const std::uint32_t value = be32(edges.data() + edge * 4);
    if ((value & ~kLastEdge) >= limit) return false;
    into.push_back(value & ~kLastEdge);
    if ((value & kLastEdge) != 0) return true;
  }
}

// The `count` commits of a layer whose headers were read, appended to `commits`.
bool read_commits(const ReadOnlyFile& file, const Chunks& chunks, std::uint64_t count,
                  NumberedCommits& commits) {
  const std::uint64_t first = commits.ids.size();
  if (first + count >= kMostCommits) return false;
  commits.ids.resize(first + count);
  if (!file.read(chunks.ids.offset, commits.ids.data() + first, count * kIdBytes)) return false;
  // Within a layer git lists the commits by id, each once.
  for (std::uint64_t i = first + 1; i < first + count; ++i)
    if (std::memcmp(commits.ids[i - 1].data(), commits.ids[i].data(), kIdBytes) >= 0) return false;
  std::vector<unsigned char> edges;
  if (chunks.edges.present && !read_bytes(file, chunks.edges, edges)) return false;

  const std::uint64_t limit = first + count;
  commits.times.reserve(limit);
  commits.parent_start.reserve(limit + 1);
  commits.parents.reserve(commits.parents.size() + count + count / 4);
  // The commits' data in blocks: a long history's is tens of megabytes, not to be held whole.
  constexpr std::uint64_t kBlock = 8'192;
  std::vector<unsigned char> block(kBlock * kCommitDataBytes);
  for (std::uint64_t start = 0; start < count; start += kBlock) {
    const std::uint64_t take = std::min(kBlock, count - start);
    if (!file.read(chunks.data.offset + start * kCommitDataBytes, block.data(),
                   take * kCommitDataBytes))
      return false;
    for (std::uint64_t i = 0; i < take; ++i) {
      const unsigned char* data = block.data() + i * kCommitDataBytes;
      if (!add_parents(data, edges, limit, commits.parents)) return false;
      commits.parent_start.push_back(static_cast<std::uint32_t>(commits.parents.size()));
      commits.times.push_back(static_cast<std::int64_t>(be64(data + kIdBytes + 8) & kTimeBits));
    }
  }
  return true;
}

// The commits of one layer, whose parents may be commits of the layers before it, appended to
// `commits` (where it is given: their number alone otherwise, from the layer's headers);
// `base_ids` are those layers' file names' ids, which the layer must name in order. Nothing
// for a layer that is not whole.
std::optional<std::uint64_t> read_layer(
    const fs::path& path, std::span<const std::array<unsigned char, kIdBytes>> base_ids,
    NumberedCommits* commits) {
  ReadOnlyFile file(path);
  std::optional<Chunks> chunks = read_chunk_table(file, base_ids.size());
  if (!chunks) return std::nullopt;
  if (!base_ids.empty()) {
    std::vector<unsigned char> named;
    if (chunks->bases.size != base_ids.size() * kIdBytes || !read_bytes(file, chunks->bases, named))
      return std::nullopt;
    for (std::size_t i = 0; i < base_ids.size(); ++i)
      if (std::memcmp(named.data() + i * kIdBytes, base_ids[i].data(), kIdBytes) != 0)
        return std::nullopt;
  }
  std::array<unsigned char, kFanoutBytes> fanout{};
  if (!file.read(chunks->fanout.offset, fanout.data(), fanout.size())) return std::nullopt;
  const std::uint64_t count = be32(fanout.data() + kFanoutBytes - 4);
  if (count >= kMostCommits || chunks->ids.size != count * kIdBytes ||
      chunks->data.size != count * kCommitDataBytes)
    return std::nullopt;
  if (!commits) return count;
  if (!read_commits(file, *chunks, count, *commits)) return std::nullopt;
  return count;
}

std::optional<std::array<unsigned char, kIdBytes>> parse_layer_id(std::string_view hex) {
  std::optional<CommitIndexId> id = parse_commit_index_id(hex);
  if (!id) return std::nullopt;
  std::array<unsigned char, kIdBytes> bytes{};
  std::memcpy(bytes.data(), id->data(), kIdBytes);
  return bytes;
}

// The commits of the chain of layers in `folder`, base first, appended to `commits` where it is
// given; their number.
std::optional<std::uint64_t> read_chain(const fs::path& folder, NumberedCommits* commits) {
  // A line of 41 bytes for each layer; git keeps a few dozen at most.
  constexpr std::uint64_t kLongestChain = 1 << 20;
  ReadOnlyFile chain(folder / "commit-graph-chain");
  if (chain.size() == 0 || chain.size() > kLongestChain) return std::nullopt;
  std::string text(chain.size(), '\0');
  if (!chain.read(0, text.data(), text.size())) return std::nullopt;
  std::vector<std::string> names;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    names.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::array<unsigned char, kIdBytes>> ids;
  std::uint64_t total = 0;
  for (const std::string& name : names) {
    std::optional<std::array<unsigned char, kIdBytes>> id = parse_layer_id(name);
    if (!id) return std::nullopt;
    std::optional<std::uint64_t> count =
        read_layer(folder / ("graph-" + name + ".graph"), ids, commits);
    if (!count) return std::nullopt;
    total += *count;
    ids.push_back(*id);
  }
  return total;
}

// The graph git reads: the single file where it is whole, the chain otherwise. The commits go
// to `commits` where it is given; their number, or nothing for no graph or an empty one.
std::optional<std::uint64_t> read_graph(const fs::path& objects_directory,
                                        NumberedCommits* commits) {
  const fs::path info = objects_directory / "info";
  std::error_code error;
  if (fs::exists(info / "commit-graph", error)) {
    NumberedCommits single;
    std::optional<std::uint64_t> count =
        read_layer(info / "commit-graph", {}, commits ? &single : nullptr);
    if (count && *count > 0) {
      if (commits) *commits = std::move(single);
      return count;
    }
  }
  NumberedCommits chained;
  std::optional<std::uint64_t> count =
      read_chain(info / "commit-graphs", commits ? &chained : nullptr);
  if (!count || *count == 0) return std::nullopt;
  if (commits) *commits = std::move(chained);
  return count;
}

}  // namespace

std::optional<NumberedCommits> read_commit_graph(const fs::path& objects_directory) {
  NumberedCommits commits;
  if (!read_graph(objects_directory, &commits)) return std::nullopt;
  return commits;
}

std::optional<std::uint64_t> commit_graph_commits(const fs::path& objects_directory) {
  return read_graph(objects_directory, nullptr);
}

}  // namespace vellumark
