#pragma once

// The commit-graph files git writes under objects/info ("commit-graph", or a chain of layers
// under "commit-graphs"): parents, commit times and topological levels of commits without
// inflating a single object. Read-only, mapped, and given up on at the first thing that does not
// look like a SHA-1 graph, in which case commits are read from the objects instead.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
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
  // The position of the commit in the graph, across all layers.
  std::optional<std::uint32_t> find(const git_oid& id) const;
  git_oid id(std::uint32_t position) const;
  // Topological level: above every parent's.
  std::uint32_t level(std::uint32_t position) const;
  std::int64_t commit_time(std::uint32_t position) const;
  // The parents' positions in order; false when the graph points outside itself.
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
  bool add_layer(const std::filesystem::path& file);
  const Layer& layer_of(std::uint32_t position) const;
  const unsigned char* record(std::uint32_t position) const;

  std::vector<Layer> layers_;
  std::uint32_t total_ = 0;
};

}  // namespace vellumark
