#include "references/library/commit_graph_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>

namespace vellumark {
namespace {

constexpr std::size_t kIdLength = 20;
constexpr std::size_t kRecordLength = kIdLength + 16;
// The fan-out table: for each first byte, the commits whose id begins at or below it.
constexpr std::size_t kFanoutEntry = 4;
constexpr std::size_t kFanoutEntries = 256;
constexpr std::uint32_t kNoParent = 0x70000000;
constexpr std::uint32_t kEdgeFlag = 0x80000000;

std::uint32_t big_endian_32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

std::uint64_t big_endian_64(const unsigned char* bytes) {
  return (std::uint64_t{big_endian_32(bytes)} << 32) | big_endian_32(bytes + 4);
}

constexpr std::uint32_t chunk_id(const char (&name)[5]) {
  return (static_cast<std::uint32_t>(name[0]) << 24) | (static_cast<std::uint32_t>(name[1]) << 16) |
         (static_cast<std::uint32_t>(name[2]) << 8) | static_cast<std::uint32_t>(name[3]);
}

}  // namespace

CommitGraphFile::CommitGraphFile(CommitGraphFile&& other) noexcept
    : layers_(std::exchange(other.layers_, {})), total_(std::exchange(other.total_, 0)) {}

CommitGraphFile& CommitGraphFile::operator=(CommitGraphFile&& other) noexcept {
  std::swap(layers_, other.layers_);
  std::swap(total_, other.total_);
  return *this;
}

CommitGraphFile::~CommitGraphFile() {
  for (const Layer& layer : layers_) ::munmap(const_cast<unsigned char*>(layer.data), layer.length);
}

std::optional<CommitGraphFile> CommitGraphFile::open(const std::filesystem::path& objects) {
  namespace fs = std::filesystem;
  CommitGraphFile graph;
  std::error_code error;
  const fs::path single = objects / "info" / "commit-graph";
  if (fs::exists(single, error)) {
    if (!graph.add_layer(single)) return std::nullopt;
    return graph;
  }
  std::ifstream chain(objects / "info" / "commit-graphs" / "commit-graph-chain");
  if (!chain) return std::nullopt;
  for (std::string hash; std::getline(chain, hash);) {
    if (hash.empty()) continue;
    if (!graph.add_layer(objects / "info" / "commit-graphs" / ("graph-" + hash + ".graph")))
      return std::nullopt;
  }
  if (graph.layers_.empty()) return std::nullopt;
  return graph;
}

bool CommitGraphFile::add_layer(const std::filesystem::path& file) {
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status {};
  const bool sized = ::fstat(descriptor, &status) == 0 && status.st_size > 8;
  void* mapped = sized ? ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ,
                                MAP_PRIVATE, descriptor, 0)
                       : MAP_FAILED;
  ::close(descriptor);
  if (mapped == MAP_FAILED) return false;
  Layer layer;
  layer.data = static_cast<const unsigned char*>(mapped);
  layer.length = static_cast<std::size_t>(status.st_size);
  layer.base = total_;
  layers_.push_back(layer);  // unmapped by the destructor from here on, valid or not
  Layer& added = layers_.back();

  const unsigned char* data = added.data;
  // Signature, version 1, SHA-1, and the layer's place in the chain.
  if (std::memcmp(data, "CGPH", 4) != 0 || data[4] != 1 || data[5] != 1 ||
      data[7] != layers_.size() - 1)
    return false;
  const std::size_t chunks = data[6];
  if (8 + (chunks + 1) * 12 > added.length) return false;
  std::size_t oidf = 0, oidl = 0, cdat = 0, edge = 0, edge_end = 0;
  for (std::size_t i = 0; i < chunks; ++i) {
    const unsigned char* entry = data + 8 + i * 12;
    const std::uint64_t offset = big_endian_64(entry + 4);
    const std::uint64_t next = big_endian_64(entry + 16);
    if (offset > next || next > added.length) return false;
    const std::uint32_t id = big_endian_32(entry);
    if (id == chunk_id("OIDF")) oidf = offset;
    if (id == chunk_id("OIDL")) oidl = offset;
    if (id == chunk_id("CDAT")) cdat = offset;
    if (id == chunk_id("EDGE")) {
      edge = offset;
      edge_end = next;
    }
  }
  if (oidf == 0 || oidl == 0 || cdat == 0 || oidf + kFanoutEntries * kFanoutEntry > added.length)
    return false;
  added.fanout = data + oidf;
  added.count = big_endian_32(added.fanout + (kFanoutEntries - 1) * kFanoutEntry);
  if (oidl + std::size_t{added.count} * kIdLength > added.length ||
      cdat + std::size_t{added.count} * kRecordLength > added.length)
    return false;
  added.ids = data + oidl;
  added.commits = data + cdat;
  if (edge != 0) {
    added.edges = data + edge;
    added.edge_count = (edge_end - edge) / 4;
  }
  total_ += added.count;
  return true;
}

std::optional<std::uint32_t> CommitGraphFile::find(const git_oid& id) const {
  const unsigned char first = id.id[0];
  for (const Layer& layer : layers_) {
    std::uint32_t low =
        first == 0 ? 0 : big_endian_32(layer.fanout + (first - std::size_t{1}) * kFanoutEntry);
    std::uint32_t high = big_endian_32(layer.fanout + first * kFanoutEntry);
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
  return big_endian_32(record(position) + kIdLength + 8) >> 2;
}

std::int64_t CommitGraphFile::commit_time(std::uint32_t position) const {
  const unsigned char* at = record(position) + kIdLength + 8;
  return static_cast<std::int64_t>((std::uint64_t{big_endian_32(at) & 3} << 32) |
                                   big_endian_32(at + 4));
}

bool CommitGraphFile::parents(std::uint32_t position, std::vector<std::uint32_t>& out) const {
  const Layer& layer = layer_of(position);
  const unsigned char* at = record(position) + kIdLength;
  out.clear();
  const std::uint32_t first = big_endian_32(at);
  const std::uint32_t second = big_endian_32(at + 4);
  if (first == kNoParent) return true;
  out.push_back(first);
  if (second == kNoParent) return first < total_;
  if ((second & kEdgeFlag) == 0) {
    out.push_back(second);
  } else {
    // The third and later parents are listed in the edge chunk, the last one flagged.
    for (std::size_t edge = second & ~kEdgeFlag;; ++edge) {
      if (edge >= layer.edge_count) return false;
      const std::uint32_t value = big_endian_32(layer.edges + edge * 4);
      out.push_back(value & ~kEdgeFlag);
      if ((value & kEdgeFlag) != 0) break;
    }
  }
  for (std::uint32_t parent : out) {
    if (parent >= total_) return false;
  }
  return true;
}

}  // namespace vellumark
