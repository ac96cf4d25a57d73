// Reads arbitrary bytes as git's commit-graph: as the single file and as the one layer of a
// chain, then every commit it holds (ids, levels, times, parents), the commit index made of it
// and the first commits of its date-order walk.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "history/commit_index/commit_graph_index.h"
#include "history/commit_index/commit_graph_walk.h"
#include "references/library/commit_graph_file.h"

namespace {

using namespace vellumark;
namespace fs = std::filesystem;

// The lower-case hex of the file's closing 20 bytes, which a chain names each layer by.
std::string trailer_name(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (std::size_t i = bytes.size() >= 20 ? bytes.size() - 20 : 0; i < bytes.size(); ++i) {
    name += kHex[static_cast<unsigned char>(bytes[i]) >> 4];
    name += kHex[static_cast<unsigned char>(bytes[i]) & 15];
  }
  name.resize(40, '0');
  return name;
}

void read_whole(const fs::path& objects) {
  std::optional<CommitGraphFile> graph = CommitGraphFile::open(objects);
  if (!graph) return;
  std::vector<std::uint32_t> parents;
  std::vector<CommitIndexId> roots;
  for (std::uint32_t position = 0; position < graph->size(); ++position) {
    const git_oid id = graph->id(position);
    (void)graph->level(position);
    fuzz::check(graph->commit_time(position) < (std::uint64_t{1} << 34));
    if (graph->parents(position, parents))
      for (std::uint32_t parent : parents) fuzz::check(parent < graph->size());
    // An id found is found where it stands, or at an earlier copy of it.
    if (std::optional<std::uint32_t> found = graph->find(id)) {
      const git_oid again = graph->id(*found);
      fuzz::check(git_oid_equal(&again, &id) != 0);
    }
    if (roots.size() < 4) roots.push_back(commit_index_id_of(id));
  }
  (void)graph->ids_in_order();
  if (std::optional<CommitIndex> index = read_commit_graph_index(objects))
    fuzz::check(index->size() == graph->size());
  auto shared = std::make_shared<const CommitGraphFile>(std::move(*graph));
  if (std::optional<CommitGraphWalk> walk = CommitGraphWalk::start(shared, roots)) {
    std::uint64_t shown = 0;
    while (std::optional<std::uint32_t> next = walk->next()) {
      fuzz::check(*next < shared->size());
      if (++shown > shared->size()) std::abort();  // each commit once
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::input_text(data, size);
  const fs::path objects = fuzz::scratch_folder() / "objects";
  const fs::path info = objects / "info";
  std::error_code error;
  fs::remove_all(info, error);
  fuzz::write_file(info / "commit-graph", bytes);
  read_whole(objects);
  fs::remove(info / "commit-graph", error);
  const std::string name = trailer_name(bytes);
  fuzz::write_file(info / "commit-graphs" / "commit-graph-chain", name + "\n");
  fuzz::write_file(info / "commit-graphs" / ("graph-" + name + ".graph"), bytes);
  read_whole(objects);
  return 0;
}
