// git's commit-graph files read for the commit index: whatever is damaged, cut short or not of
// SHA-1 ids gives no index at all, never one with other commits or parents than git's.
#include "history/commit_index/commit_graph_index.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commit_graph_bytes.h"
#include "history_fixture.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::be32_at;
using testing::chunk_at;
using testing::git_in;
using testing::git_text;
using testing::put_be32;
using testing::read_bytes;
using testing::write_bytes;

// git's mark in a parent word of a CDAT record for a parent that is not there; a smaller value is
// a commit's place in the graph.
constexpr std::uint32_t kNoParent = 0x7000'0000;

// Takes the objects folder and not a file, so the same call serves a single graph file and a chain
// of layers.
std::optional<CommitIndex> index_of_graph(const fs::path& repository) {
  return read_commit_graph_index(repository / ".git" / "objects");
}

class CommitGraphIndex : public ::testing::Test {
 protected:
  // 30 commits on main with a merge of two and an octopus merge of four; the graph of them.
  void SetUp() override {
    testing::HistoryGraph graph;
    int base = graph.chain(-1, 20, 1'700'000'000, 10);
    int side = graph.chain(base - 5, 3, 1'700'000'100, 10);
    int other = graph.chain(base - 8, 2, 1'700'000'150, 10);
    int merge = graph.add({base, side}, 1'700'000'300);
    // A record has room for two parents only, so these four make git write the separate octopus
    // list that one of the damages needs.
    int octopus = graph.add({merge, side - 1, other, base - 2}, 1'700'000'310);
    graph.ref("refs/heads/main", graph.chain(octopus, 3, 1'700'000'320, 10));
    fs::create_directories(repository_);
    graph.write(repository_);
    // Counted by git, so the tests compare the index with git's figure and not with a number kept
    // by hand.
    commit_count_ = std::stoul(git_text(repository_, {"rev-list", "--count", "--all"}));
  }
  // SetUp writes no graph; each test calls this with the options it needs, which go after the
  // fixed words of the command.
  void write_graph(std::vector<std::string> options) {
    options.insert(options.begin(), {"commit-graph", "write", "--reachable"});
    ASSERT_EQ(git_in(repository_, options).exit_status, 0);
  }

  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
  // Initialised from root_, as info_ is from this, so the order of these members matters.
  fs::path repository_ = root_.path() / "repo";
  fs::path info_ = repository_ / ".git" / "objects" / "info";
  std::size_t commit_count_ = 0;
};

TEST_F(CommitGraphIndex, AnyDamageToOneFileGivesNoIndex) {
  write_graph({});
  const fs::path file = info_ / "commit-graph";
  const std::string whole = read_bytes(file);
  // Both offsets are taken from the undamaged file and stay right for its copies, since no damage
  // that uses them moves a byte.
  const std::size_t data = chunk_at(whole, "CDAT");
  const std::size_t ids = chunk_at(whole, "OIDL");
  // The first commit whose second parent leads to the octopus list.
  std::size_t octopus = 0;
  // A record is a 20-byte tree id, the first parent at 20 and the second at 24. The top bit set in
  // the second marks a position in the octopus list; kNoParent lies below that bound, so commits
  // with one parent are passed over.
  while (octopus < commit_count_ &&
         be32_at(whole, data + octopus * testing::kGraphDataBytes + 24) < 0x8000'0000)
    ++octopus;
  ASSERT_LT(octopus, commit_count_);

  struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
  };
  const std::vector<Damage> damages = {
      {"another signature", [](std::string& b) { b[0] = 'X'; }},
      {"a later version", [](std::string& b) { b[4] = 2; }},
      {"SHA-256 ids", [](std::string& b) { b[5] = 2; }},
      {"a base layer named", [](std::string& b) { b[7] = 1; }},
      {"cut short", [](std::string& b) { b.resize(b.size() / 2); }},
      {"a chunk past the end",
       [](std::string& b) {
         // The table has one entry more than it has chunks, and that closing entry says where the
         // last chunk ends. With 5 chunks it starts at 8 + 5 * 12 = 68, and the low half of its
         // offset is at 76.
         const std::size_t last = 8 + static_cast<unsigned char>(b[6]) * 12;
         put_be32(b, last + 8, static_cast<std::uint32_t>(b.size() + 64));
       }},
      {"a parent that is no commit of it",
       [&](std::string& b) { put_be32(b, data + 20, static_cast<std::uint32_t>(commit_count_)); }},
      {"a second parent without a first",
       [&](std::string& b) {
         put_be32(b, data + 20, kNoParent);
         put_be32(b, data + 24, 1);
       }},
      {"two commits each other's parent",
       [&](std::string& b) {
         // Commits 0 and 1 name each other. Both places exist in the graph, so checking that
         // parents are in range would not find this.
         put_be32(b, data + 20, 1);
         put_be32(b, data + 24, kNoParent);
         put_be32(b, data + testing::kGraphDataBytes + 20, 0);
         put_be32(b, data + testing::kGraphDataBytes + 24, kNoParent);
       }},
      {"an octopus list past its chunk",
       [&](std::string& b) {
         // Keeps the top bit, so it still reads as a position in the list, but one far beyond the
         // list's end.
         put_be32(b, data + octopus * testing::kGraphDataBytes + 24, 0xffff'ffff);
       }},
      {"ids out of order",
       [&](std::string& b) { std::swap_ranges(&b[ids], &b[ids + 20], &b[ids + 20]); }},
      // git refuses a graph whose fan-out falls, even where no lookup would meet it.
      {"a fan-out that falls",
       [&](std::string& b) {
         const std::size_t fanout = chunk_at(b, "OIDF");
         // Entry n counts the ids whose first byte is at most n, so the entries may stay level or
         // rise. Here entry 10 becomes one more than entry 11.
         put_be32(b, fanout + std::size_t{4} * 10, be32_at(b, fanout + std::size_t{4} * 11) + 1);
       }},
  };
  // The whole file has to give an index first, or the refusals below would prove nothing about the
  // damage.
  ASSERT_TRUE(index_of_graph(repository_));
  EXPECT_EQ(index_of_graph(repository_)->size(), commit_count_);
  EXPECT_EQ(commit_graph_commits(repository_ / ".git" / "objects"), commit_count_)
      << "counted from the headers alone";
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    // Each damage starts from the undamaged bytes, so none builds on the one before.
    std::string bytes = whole;
    damage.apply(bytes);
    write_bytes(file, bytes);
    EXPECT_FALSE(index_of_graph(repository_));
  }
}

TEST_F(CommitGraphIndex, AChainIsReadWholeOrNotAtAll) {
  // no-merge keeps git from folding the layers together, so the second write puts a new layer
  // holding the one new commit on top of the first.
  write_graph({"--split=no-merge"});
  ASSERT_EQ(git_in(repository_, {"commit", "-q", "--allow-empty", "-m", "next"}).exit_status, 0);
  write_graph({"--split=no-merge"});
  const fs::path folder = info_ / "commit-graphs";
  const fs::path chain = folder / "commit-graph-chain";
  const std::string chain_text = read_bytes(chain);
  const std::string base_name = chain_text.substr(0, 40);
  // The chain file names one layer a line, the base first: 40 digits and a line break, so the
  // second name starts at 41.
  const std::string top_name = chain_text.substr(41, 40);
  const fs::path top = folder / ("graph-" + top_name + ".graph");
  const std::string top_bytes = read_bytes(top);
  ASSERT_EQ(index_of_graph(repository_)->size(), commit_count_ + 1);
  EXPECT_EQ(commit_graph_commits(repository_ / ".git" / "objects"), commit_count_ + 1);

  struct Damage {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Damage> damages = {
      {"a layer missing", [&] { fs::remove(folder / ("graph-" + base_name + ".graph")); }},
      {"a layer standing on another base",
       [&] {
         std::string bytes = top_bytes;
         // BASE holds the ids of the layers underneath. One flipped bit makes this layer name a
         // base other than the one the chain gives.
         bytes[chunk_at(bytes, "BASE")] ^= 1;
         write_bytes(top, bytes);
       }},
      {"a line that is no id",
       [&] { write_bytes(chain, "../../../elsewhere\n" + top_name + "\n"); }},
      {"the layers in the wrong order",
       [&] { write_bytes(chain, top_name + "\n" + base_name + "\n"); }},
      // As git checks: a layer's parents lie in it or below it, never in a layer above.
      {"a base commit naming a parent in the layer above",
       [&] {
         const fs::path base = folder / ("graph-" + base_name + ".graph");
         std::string bytes = read_bytes(base);
         // The last of the 256 fan-out entries is the layer's number of commits. Places count on
         // through the chain from the base up, so with 30 commits in the base, place 30 is the
         // commit in the top layer: a place that exists, but not for a commit of the base.
         const std::uint32_t count = be32_at(bytes, chunk_at(bytes, "OIDF") + std::size_t{4} * 255);
         put_be32(bytes, chunk_at(bytes, "CDAT") + 20, count);
         write_bytes(base, bytes);
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    const fs::path saved = root_.path() / "saved";
    // The damages change files on disk, so the whole folder is kept aside and put back after each
    // one. The damaged folder has to go first, because a rename does not replace a folder that has
    // files in it.
    fs::copy(folder, saved, fs::copy_options::recursive);
    damage.apply();
    EXPECT_FALSE(index_of_graph(repository_));
    fs::remove_all(folder);
    fs::rename(saved, folder);
    // Shows that the folder is whole again, so the next refusal is due to its own damage.
    ASSERT_TRUE(index_of_graph(repository_));
  }
}

// What stands where git keeps a graph and is no file is neither waited on nor read: a pipe
// there would hold an open that waits for its writer.
TEST_F(CommitGraphIndex, AnythingButAFileGivesNoIndex) {
  const fs::path graph = info_ / "commit-graph";
  const fs::path chain = info_ / "commit-graphs" / "commit-graph-chain";
  fs::create_directories(chain.parent_path());
  // Both places a graph can be read from get a pipe, so neither the single file nor the chain is
  // left untried.
  ASSERT_EQ(::mkfifo(graph.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(chain.c_str(), 0600), 0);
  EXPECT_FALSE(index_of_graph(repository_)) << "pipes";
  fs::remove(graph);
  fs::remove(chain);
  // A folder, unlike a pipe, can be opened for reading without a wait, so it tests a different
  // path to the same refusal.
  fs::create_directory(graph);
  fs::create_directory(chain);
  EXPECT_FALSE(index_of_graph(repository_)) << "folders";
}

}  // namespace
}  // namespace vellumark
