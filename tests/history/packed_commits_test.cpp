// Commits found in the packs and read straight from them are exactly what git holds, and a pack
// or index that is damaged is passed over, or its object left to git, never misread.
#include "history/commit_index/packed_commits.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/commit_index/packed_object_reader.h"
#include "history_fixture.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::HistoryGraph;

class PackedCommitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HistoryGraph graph;
    graph.ref("refs/heads/main", graph.chain(-1, 60, 1'700'000'000, 10));
    fs::create_directories(repository_);
    graph.write(repository_);
    ASSERT_EQ(git_in(repository_, {"repack", "-a", "-d", "-q"}).exit_status, 0);
    for (const auto& entry : fs::directory_iterator(packs_))
      if (entry.path().extension() == ".pack") pack_ = entry.path();
    ASSERT_FALSE(pack_.empty());
    index_ = pack_;
    index_.replace_extension(".idx");
  }
  std::set<std::string> found_ids() const {
    std::set<std::string> ids;
    for (const CommitIndexId& id : packed_commits(repository_ / ".git" / "objects").ids)
      ids.insert(commit_index_id_text(id));
    return ids;
  }
  static std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }

  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
  fs::path repository_ = root_.path() / "repo";
  fs::path packs_ = repository_ / ".git" / "objects" / "pack";
  fs::path pack_;
  fs::path index_;
};

// Found however the pack is taken: a window and a stretch at a time, many small ones, or from an
// index that keeps its offsets past the first few as large ones.
TEST_F(PackedCommitsTest, EachCommitReadsAsGitPrintsIt) {
  std::set<std::string> listed;
  for (const std::string& line :
       testing::lines_of(git_in(repository_, {"verify-pack", "-v", index_.string()}).out))
    if (line.size() > 48 && line.substr(40, 8) == " commit ") listed.insert(line.substr(0, 40));
  ASSERT_EQ(listed.size(), 60U);
  struct Case {
    const char* what;
    std::uint64_t window;
    std::uint32_t objects;
    bool large_offsets;
  };
  for (Case c : {Case{"as a large pack is taken", 32 << 20, 1 << 20, false},
                 Case{"a page and five objects at a time", 4096, 5, false},
                 Case{"large offsets", 32 << 20, 1 << 20, true},
                 Case{"large offsets, a page and three objects at a time", 4096, 3, true}}) {
    SCOPED_TRACE(c.what);
    if (c.large_offsets) {
      // index-pack writes every offset past the given one in the large table.
      fs::remove(index_);
      ASSERT_EQ(
          git_in(repository_, {"index-pack", "--index-version=2,64", pack_.string()}).exit_status,
          0);
    }
    set_pack_scan_sizes(c.window, c.objects);
    PackedCommits packed = packed_commits(repository_ / ".git" / "objects");
    set_pack_scan_sizes(32 << 20, 1 << 20);
    ASSERT_TRUE(std::ranges::is_sorted(packed.offsets)) << "in the pack's order";
    std::set<std::string> found;
    for (const CommitIndexId& id : packed.ids) found.insert(commit_index_id_text(id));
    EXPECT_EQ(found, listed);
    ASSERT_EQ(packed.ids.size(), 60U);
    std::optional<PackedObjectReader> reader = PackedObjectReader::open(packed.packs.front());
    ASSERT_TRUE(reader);
    std::string object;
    for (std::size_t i = 0; i < packed.ids.size(); ++i) {
      const std::string id = commit_index_id_text(packed.ids[i]);
      ASSERT_TRUE(reader->read_commit(packed.offsets[i], object)) << id;
      EXPECT_EQ(object, git_in(repository_, {"cat-file", "commit", id}).out) << id;
    }
  }
}

// A copy of the pack under another name, damaged as each case says: passed over whole, so
// that only the intact pack's commits are found, and nothing is read out of bounds.
TEST_F(PackedCommitsTest, ADamagedPackOrIndexIsPassedOver) {
  const std::set<std::string> intact = found_ids();
  ASSERT_EQ(intact.size(), 60U);
  const std::string pack = bytes_of(pack_);
  const std::string index = bytes_of(index_);
  struct Case {
    const char* what;
    std::function<void(std::string& pack, std::string& index)> damage;
  };
  const std::vector<Case> cases = {
      {"an index cut short", [](std::string&, std::string& i) { i.resize(i.size() / 2); }},
      {"an index of another version", [](std::string&, std::string& i) { i[7] = 3; }},
      {"an index claiming more objects",
       [](std::string&, std::string& i) { i[8 + 255 * 4] = static_cast<char>(0x7f); }},
      {"a pack cut short", [](std::string& p, std::string&) { p.resize(p.size() / 3); }},
      {"a pack of another object count", [](std::string& p, std::string&) { p[11] ^= 1; }},
      {"a pack that is no pack", [](std::string& p, std::string&) { p[0] = 'X'; }},
      {"an empty pack", [](std::string& p, std::string&) { p.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged_pack = pack;
    std::string damaged_index = index;
    c.damage(damaged_pack, damaged_index);
    const fs::path copy = packs_ / ("pack-" + std::string(40, 'f') + ".pack");
    fs::path copy_index = copy;
    copy_index.replace_extension(".idx");
    write_bytes(copy, damaged_pack);
    write_bytes(copy_index, damaged_index);
    EXPECT_EQ(found_ids(), intact);
    fs::remove(copy);
    fs::remove(copy_index);
  }
  // An index without its pack, and one that is a folder.
  fs::copy_file(index_, packs_ / ("pack-" + std::string(40, 'e') + ".idx"));
  fs::create_directory(packs_ / ("pack-" + std::string(40, 'd') + ".idx"));
  EXPECT_EQ(found_ids(), intact);
}

// A pack is read only where it ends in the checksum its index names for it, as git and
// libgit2 require: a copy of the pack beside an index of another, or either's checksum
// changed, is passed over; an intact copy is read.
TEST_F(PackedCommitsTest, APackNotEndingInTheChecksumItsIndexNamesIsPassedOver) {
  const std::string pack = bytes_of(pack_);
  const std::string index = bytes_of(index_);
  const fs::path copy = packs_ / ("pack-" + std::string(40, 'f') + ".pack");
  fs::path copy_index = copy;
  copy_index.replace_extension(".idx");
  struct Case {
    const char* what;
    std::function<void(std::string& pack, std::string& index)> change;
    std::size_t packs_read;
  };
  const std::vector<Case> cases = {
      {"an intact copy", [](std::string&, std::string&) {}, 2},
      {"the pack's own checksum changed", [](std::string& p, std::string&) { p.back() ^= 1; }, 1},
      {"the checksum the index names changed",
       [](std::string&, std::string& i) { i[i.size() - 21] ^= 1; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string changed_pack = pack;
    std::string changed_index = index;
    c.change(changed_pack, changed_index);
    write_bytes(copy, changed_pack);
    write_bytes(copy_index, changed_index);
    EXPECT_EQ(packed_commits(packs_.parent_path()).packs.size(), c.packs_read);
  }
}

// An object whose bytes were changed does not inflate to its stated size, or fails its
// checksum: it is not read, and the caller asks git about it.
TEST_F(PackedCommitsTest, AnObjectThatDoesNotInflateWholeIsNotRead) {
  PackedCommits packed = packed_commits(repository_ / ".git" / "objects");
  ASSERT_GE(packed.ids.size(), 2U);
  const std::uint64_t offset = packed.offsets[1];
  // "<id> commit <size> <size in the pack> <offset>": the object ends with zlib's checksum.
  std::uint64_t packed_size = 0;
  const std::string id = commit_index_id_text(packed.ids[1]);
  for (const std::string& line :
       testing::lines_of(git_in(repository_, {"verify-pack", "-v", index_.string()}).out))
    if (line.starts_with(id + " commit ")) {
      std::istringstream fields(line.substr(id.size() + 8));
      std::uint64_t size = 0;
      fields >> size >> packed_size;
    }
  ASSERT_GT(packed_size, 10U);
  const std::string original = bytes_of(pack_);
  struct Case {
    const char* what;
    std::uint64_t at;  // from the object's offset
  };
  for (Case c : {Case{"its stated size", 0}, Case{"its deflated bytes", packed_size / 2},
                 Case{"its checksum", packed_size - 1}}) {
    SCOPED_TRACE(c.what);
    std::string damaged = original;
    const std::uint64_t at = offset + c.at;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    const fs::path copy = root_.path() / "damaged.pack";
    write_bytes(copy, damaged);
    std::optional<PackedObjectReader> reader = PackedObjectReader::open(copy);
    ASSERT_TRUE(reader);
    std::string object;
    EXPECT_FALSE(reader->read_commit(offset, object));
    EXPECT_TRUE(reader->read_commit(packed.offsets[0], object)) << "its neighbour reads";
  }
  std::optional<PackedObjectReader> reader = PackedObjectReader::open(pack_);
  ASSERT_TRUE(reader);
  std::string object;
  EXPECT_FALSE(reader->read_commit(fs::file_size(pack_), object)) << "past the pack's end";
  EXPECT_FALSE(reader->read_commit(0, object)) << "the pack's header is no object";
}

}  // namespace
}  // namespace vellumark
