/*
 * Maps git's commit-graph files into memory and answers queries by id or by position. open() adds
 * layers from the base up, and add_layer() checks each one's structure before its commits count.
 * Positions run on from layer to layer, so a layer's `base` is the number of commits below it. A
 * query picks the layer, then computes an offset into fixed-size, big-endian records. Callers must
 * pass positions below the total, as the accessors do not check them.
 */
#include "references/library/commit_graph_file.h"

#include <sys/mman.h>

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "lib/big_endian.h"
#include "platform/regular_file.h"

namespace vellumark {
namespace {

constexpr std::size_t kIdLength = 20;
// A tree id, two 4-byte parent fields, then 8 bytes shared by level and commit time: 36 bytes in
// all.
constexpr std::size_t kRecordLength = kIdLength + 16;
// The fan-out table: for each first byte, the commits whose id begins at or below it.
constexpr std::size_t kFanoutEntry = 4;
constexpr std::size_t kFanoutEntries = 256;
// Marks an absent parent. add_layer() keeps the total at or below it, so no real position can
// equal it.
constexpr std::uint32_t kNoParent = 0x70000000;
// In a second-parent field this bit says the rest is an index into the edge chunk; in an edge
// entry it marks the last parent.
constexpr std::uint32_t kEdgeFlag = 0x80000000;

// Packs four letters as the file stores them, so "OIDF" gives 0x4F494446. The fifth array element
// is the terminating zero.
constexpr std::uint32_t chunk_id(const char (&name)[5]) {
  return (static_cast<std::uint32_t>(name[0]) << 24) | (static_cast<std::uint32_t>(name[1]) << 16) |
         (static_cast<std::uint32_t>(name[2]) << 8) | static_cast<std::uint32_t>(name[3]);
}

}  // namespace

// The source is left without layers, so its destructor does not unmap what now belongs here.
CommitGraphFile::CommitGraphFile(CommitGraphFile&& other) noexcept
    : layers_(std::exchange(other.layers_, {})), total_(std::exchange(other.total_, 0)) {}

CommitGraphFile& CommitGraphFile::operator=(CommitGraphFile&& other) noexcept {
  // The mappings held before pass to `other` and are unmapped when it is destroyed.
  std::swap(layers_, other.layers_);
  std::swap(total_, other.total_);
  return *this;
}

CommitGraphFile::~CommitGraphFile() {
  for (const Layer& layer : layers_) ::munmap(const_cast<unsigned char*>(layer.data), layer.length);
}

namespace {

// The layer names of a chain file, base first: 40 hex digits each; nothing for anything else.
std::optional<std::vector<std::string>> chain_names(const std::filesystem::path& file) {
  // A line of 41 bytes for each layer; git keeps a few dozen at most.
  constexpr std::size_t kLongestChain = 1 << 20;
  std::optional<platform::RegularFile> chain = platform::open_regular_file(file);
  if (!chain || chain->length == 0 || chain->length > kLongestChain) return std::nullopt;
  std::string text(chain->length, '\0');
  if (!platform::read_at(*chain, text.data(), text.size(), 0)) return std::nullopt;
  std::vector<std::string> names;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its newline; `start` then lands past the end and stops the loop.
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(start, end - start);
    // open() builds a file name from this text and name_bytes() handles only these digits, so one
    // bad line rejects the whole chain.
    if (name.size() != 2 * kIdLength ||
        name.find_first_not_of("0123456789abcdef") != std::string::npos)
      return std::nullopt;
    names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

// The id bytes of a checked layer name.
std::array<unsigned char, kIdLength> name_bytes(const std::string& name) {
  std::array<unsigned char, kIdLength> bytes{};
  for (std::size_t i = 0; i < kIdLength; ++i) {
    // Right only for the lowercase digits chain_names() lets through: "a3" gives 10 * 16 + 3 =
    // 163.
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    bytes[i] = static_cast<unsigned char>(digit(name[2 * i]) * 16 + digit(name[2 * i + 1]));
  }
  return bytes;
}

}  // namespace

std::optional<CommitGraphFile> CommitGraphFile::open(const std::filesystem::path& objects) {
  namespace fs = std::filesystem;
  std::error_code error;
  // git reads the single file where it is whole, the chain otherwise.
  const fs::path single = objects / "info" / "commit-graph";
  if (fs::exists(single, error)) {
    // A separate object, so that a refused single file is unmapped here and never counts as a
    // layer of the chain.
    CommitGraphFile graph;
    if (graph.add_layer(single, {}) && graph.total_ > 0) return graph;
  }
  const fs::path folder = objects / "info" / "commit-graphs";
  std::optional<std::vector<std::string>> names = chain_names(folder / "commit-graph-chain");
  if (!names || names->empty()) return std::nullopt;
  CommitGraphFile graph;
  std::vector<std::array<unsigned char, kIdLength>> below;
  for (const std::string& name : *names) {
    // One bad layer refuses the chain, since the positions in the layers above count on those
    // below.
    if (!graph.add_layer(folder / ("graph-" + name + ".graph"), below)) return std::nullopt;
    below.push_back(name_bytes(name));
  }
  if (graph.total_ == 0) return std::nullopt;
  return graph;
}

bool CommitGraphFile::add_layer(const std::filesystem::path& file,
                                std::span<const std::array<unsigned char, kIdLength>> below) {
  std::optional<platform::RegularFile> opened = platform::open_regular_file(file);
  // The header, a chunk table and the trailing checksum at the least.
  if (!opened || opened->length < 8 + 12 + kIdLength) return false;
  // The mapping stays valid after the descriptor is closed, so only the address and length need
  // keeping.
  void* mapped =
      ::mmap(nullptr, opened->length, PROT_READ, MAP_PRIVATE, opened->descriptor.get(), 0);
  if (mapped == MAP_FAILED) return false;
  Layer layer;
  layer.data = static_cast<const unsigned char*>(mapped);
  layer.length = opened->length;
  layer.base = total_;
  layers_.push_back(layer);  // unmapped by the destructor from here on, valid or not
  Layer& added = layers_.back();

  const unsigned char* data = added.data;
  // Signature, version 1, SHA-1, and the layer's place in the chain.
  if (std::memcmp(data, "CGPH", 4) != 0 || data[4] != 1 || data[5] != 1 || data[7] != below.size())
    return false;
  const std::size_t chunks = data[6];
  // The table has one entry of 12 bytes for each chunk and a closing one: 3 chunks put the content
  // at 8 + 4 * 12 = 56.
  const std::size_t content_start = 8 + (chunks + 1) * 12;
  if (content_start + kIdLength > added.length) return false;
  const std::size_t content_end = added.length - kIdLength;  // the checksum follows
  struct Chunk {
    std::size_t offset = 0;
    std::size_t size = 0;
    bool present = false;
  };
  Chunk oidf, oidl, cdat, edge, base;
  for (std::size_t i = 0; i < chunks; ++i) {
    const unsigned char* entry = data + 8 + i * 12;
    const std::uint64_t offset = big_endian_64(entry + 4);
    // A chunk ends where the next entry's offset begins, 12 bytes after its own; the closing entry
    // serves the last chunk.
    const std::uint64_t next = big_endian_64(entry + 16);
    // These bounds keep the subtraction below from wrapping and every chunk between the table and
    // the checksum.
    if (offset < content_start || offset > next || next > content_end) return false;
    const Chunk chunk{static_cast<std::size_t>(offset), static_cast<std::size_t>(next - offset),
                      true};
    const std::uint32_t id = big_endian_32(entry);
    // Generation data and Bloom filters are not read here.
    if (id == chunk_id("OIDF")) oidf = chunk;
    if (id == chunk_id("OIDL")) oidl = chunk;
    if (id == chunk_id("CDAT")) cdat = chunk;
    if (id == chunk_id("EDGE")) edge = chunk;
    if (id == chunk_id("BASE")) base = chunk;
  }
  if (big_endian_32(data + 8 + chunks * 12) != 0) return false;  // the table's closing entry
  // The base chunk must be present exactly when there are layers below, so a single file or bottom
  // layer that has one is refused.
  if (!oidf.present || oidf.size != kFanoutEntries * kFanoutEntry || !oidl.present ||
      !cdat.present || base.present != !below.empty())
    return false;
  // A layer names the layers below it, in order.
  if (base.present) {
    if (base.size != below.size() * kIdLength) return false;
    for (std::size_t i = 0; i < below.size(); ++i)
      if (std::memcmp(data + base.offset + i * kIdLength, below[i].data(), kIdLength) != 0)
        return false;
  }
  added.fanout = data + oidf.offset;
  // The last fan-out entry covers every first byte, so it is the layer's commit count.
  added.count = big_endian_32(added.fanout + (kFanoutEntries - 1) * kFanoutEntry);
  // As git checks: the fan-out never falls.
  for (std::size_t i = 1; i < kFanoutEntries; ++i)
    if (big_endian_32(added.fanout + (i - 1) * kFanoutEntry) >
        big_endian_32(added.fanout + i * kFanoutEntry))
      return false;
  // Exact sizes keep later id and record reads inside the mapping. The factors are widened first
  // so that the products and the sum cannot overflow 32 bits.
  if (oidl.size != std::size_t{added.count} * kIdLength ||
      cdat.size != std::size_t{added.count} * kRecordLength ||
      std::uint64_t{total_} + added.count > kNoParent)
    return false;
  added.ids = data + oidl.offset;
  added.commits = data + cdat.offset;
  if (edge.present) {
    added.edges = data + edge.offset;
    added.edge_count = edge.size / 4;
  }
  // Counted only after every check, so the next layer's base includes no refused commits.
  total_ += added.count;
  return true;
}

// Ids must rise strictly within each layer, so duplicates fail too; the binary search in find()
// depends on this order. open() does not run this check, which reads all the ids.
bool CommitGraphFile::ids_in_order() const {
  for (const Layer& layer : layers_)
    for (std::uint32_t i = 1; i < layer.count; ++i)
      if (std::memcmp(layer.ids + std::size_t{i - 1} * kIdLength,
                      layer.ids + std::size_t{i} * kIdLength, kIdLength) >= 0)
        return false;
  return true;
}

std::optional<std::uint32_t> CommitGraphFile::find(const git_oid& id) const {
  const unsigned char first = id.id[0];
  for (const Layer& layer : layers_) {
    // The fan-out entries of the previous and the current first byte bound the search: with 5 and
    // 9, only indexes 5 to 8 can hold the id. Byte 0 has no previous entry and starts at 0.
    std::uint32_t low =
        first == 0 ? 0 : big_endian_32(layer.fanout + (first - std::size_t{1}) * kFanoutEntry);
    std::uint32_t high = big_endian_32(layer.fanout + first * kFanoutEntry);
    // Keeps the id reads below within the layer.
    if (high > layer.count || low > high) return std::nullopt;
    while (low < high) {
      const std::uint32_t middle = low + (high - low) / 2;
      const int order = std::memcmp(layer.ids + std::size_t{middle} * kIdLength, id.id, kIdLength);
      if (order == 0) return layer.base + middle;
      if (order < 0)
        low = middle + 1;
      else
        high = middle;
    }
  }
  return std::nullopt;
}

const CommitGraphFile::Layer& CommitGraphFile::layer_of(std::uint32_t position) const {
  // Goes from the top down and takes the first base at or below the position: with bases 0, 100
  // and 150, position 120 is in the second layer. An empty layer shares its base with the one
  // above, which this order picks first. Index 0 is the fallback, so at least one layer must
  // exist.
  for (std::size_t i = layers_.size(); i-- > 1;) {
    if (position >= layers_[i].base) return layers_[i];
  }
  return layers_.front();
}

const unsigned char* CommitGraphFile::record(std::uint32_t position) const {
  const Layer& layer = layer_of(position);
  return layer.commits + std::size_t{position - layer.base} * kRecordLength;
}

git_oid CommitGraphFile::id(std::uint32_t position) const {
  const Layer& layer = layer_of(position);
  git_oid id{};
  std::memcpy(id.id, layer.ids + std::size_t{position - layer.base} * kIdLength, kIdLength);
  return id;
}

std::uint32_t CommitGraphFile::level(std::uint32_t position) const {
  // The upper 30 bits of this word are the level and the low 2 belong to the time: 0x0000000D
  // means level 3.
  return big_endian_32(record(position) + kIdLength + 8) >> 2;
}

std::uint64_t CommitGraphFile::commit_time(std::uint32_t position) const {
  const unsigned char* at = record(position) + kIdLength + 8;
  // The 2 bits borrowed from the level's word extend the time to 34 bits: 0x0000000D followed by 5
  // gives 4294967296 + 5 = 4294967301.
  return (std::uint64_t{big_endian_32(at) & 3} << 32) | big_endian_32(at + 4);
}

// `out` receives positions counted over the whole chain, not within the layer. It may be partly
// filled when this returns false, so use it only on true.
bool CommitGraphFile::parents(std::uint32_t position, std::vector<std::uint32_t>& out) const {
  const Layer& layer = layer_of(position);
  const unsigned char* at = record(position) + kIdLength;
  out.clear();
  // As git checks: a layer's commits have their parents in it or in the layers below it.
  const std::uint32_t end = layer.base + layer.count;
  const std::uint32_t first = big_endian_32(at);
  const std::uint32_t second = big_endian_32(at + 4);
  // A root commit has neither parent; a second parent without a first is refused.
  if (first == kNoParent) return second == kNoParent;
  out.push_back(first);
  if (second == kNoParent) return first < end;
  if ((second & kEdgeFlag) == 0) {
    out.push_back(second);
  } else {
    // The third and later parents are listed in the edge chunk, the last one flagged.
    for (std::size_t edge = second & ~kEdgeFlag;; ++edge) {
      // Also ends the loop when no entry carries the closing flag.
      if (edge >= layer.edge_count) return false;
      const std::uint32_t value = big_endian_32(layer.edges + edge * 4);
      // The list begins with the second parent, whose field gave only the starting index:
      // 0x80000005 reads entries 5, 6 and so on up to the flagged one.
      out.push_back(value & ~kEdgeFlag);
      if ((value & kEdgeFlag) != 0) break;
    }
  }
  // An absent-parent marker among the collected values fails here too, as it is never below `end`.
  for (std::uint32_t parent : out) {
    if (parent >= end) return false;
  }
  return true;
}

}  // namespace vellumark
