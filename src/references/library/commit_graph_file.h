#pragma once

// The commit-graph files git writes under objects/info ("commit-graph", or a chain of layers
// under "commit-graphs"): parents, commit times and topological levels of commits without
// inflating a single object. Read-only, mapped, and given up on at the first thing that does not
// look like a whole SHA-1 graph (a chunk out of bounds or of another size than its commits
// give, a fan-out that falls, a layer missing or standing on other layers than its chain names,
// what is no regular file), in which case commits are read from the objects instead.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include <git2.h>

namespace vellumark {

class CommitGraphFile {
 public:
  // The graph of the objects folder, or nothing when there is none that can be read.
  static std::optional<CommitGraphFile> open(const std::filesystem::path& objects);

  CommitGraphFile(CommitGraphFile&&) noexcept;
  CommitGraphFile& operator=(CommitGraphFile&&) noexcept;
  CommitGraphFile(const CommitGraphFile&) = delete;
  CommitGraphFile& operator=(const CommitGraphFile&) = delete;
  ~CommitGraphFile();

  std::uint32_t size() const { return total_; }
  // Whether each layer lists its ids in order, each once, as git writes them: a check of every
  // id, for a reader that takes them all.
  bool ids_in_order() const;
  // The position of the commit in the graph, across all layers.
  std::optional<std::uint32_t> find(const git_oid& id) const;
  git_oid id(std::uint32_t position) const;
  // Topological level: above every parent's.
  std::uint32_t level(std::uint32_t position) const;
  // The low 34 bits of the commit time, all the graph keeps and all git orders by for a commit
  // it reads from the graph.
  std::uint64_t commit_time(std::uint32_t position) const;
  // The parents' positions in order; false when a layer names a parent outside itself and the
  // layers below it, or a second parent without a first.
  bool parents(std::uint32_t position, std::vector<std::uint32_t>& out) const;

 private:
  struct Layer {
    const unsigned char* data = nullptr;
    std::size_t length = 0;
    std::uint32_t base = 0;   // positions of the layers below
    std::uint32_t count = 0;  // commits in this layer
    const unsigned char* fanout = nullptr;
    const unsigned char* ids = nullptr;
    const unsigned char* commits = nullptr;
    const unsigned char* edges = nullptr;
    std::size_t edge_count = 0;
  };
  CommitGraphFile() = default;
  // Adds the layer in `file`, which must name the layers `below` it in order.
  bool add_layer(const std::filesystem::path& file,
                 std::span<const std::array<unsigned char, 20>> below);
  const Layer& layer_of(std::uint32_t position) const;
  const unsigned char* record(std::uint32_t position) const;

  std::vector<Layer> layers_;
  std::uint32_t total_ = 0;
};

}  // namespace vellumark
