#pragma once

// Repositories for the history benchmarks, written by git fast-import from a fixed seed, so
// that every run (and every machine) walks the same commits in the same order.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

namespace vellumark::bench {

enum class HistoryShape {
  // One line of commits; the branches point at commits along it.
  Linear,
  // Topic branches that fork from the main line, gather commits and are merged back; the
  // unmerged ones and a share of the merged ones remain as branches.
  MergeHeavy,
  // What a kept project looks like: a tree of a few thousand files of real sizes under nested
  // ".gitattributes" (text, eol and diff rules, a binary rule), topics of one to a hundred and
  // fifty commits whose merges bring in up to hundreds of files, annotated release tags along
  // the main line and remote-tracking branches.
  Realistic,
};

struct HistoryRepositoryPlan {
  HistoryShape shape = HistoryShape::Linear;
  std::uint64_t commits = 100'000;
  std::uint32_t branches = 200;
  // Topic branches open at once (merge-heavy only).
  std::uint32_t open_topics = 12;
  std::uint64_t seed = 20'240'102;
  // What "git gc" leaves in a kept repository; without it every date-ordered walk reads the
  // whole history before its first row.
  bool commit_graph = true;
  // Realistic only: annotated tags on the main line and branches under refs/remotes/origin.
  std::uint32_t annotated_tags = 1'000;
  std::uint32_t remote_branches = 10;
};

const char* history_shape_name(HistoryShape shape);

// Writes the fast-import stream of the plan: commits with fixed dates one minute apart, each
// changing one small file of a two-level tree (the realistic shape: a few files of a large
// tree), and the branch references at the end.
void write_history_fast_import_stream(const HistoryRepositoryPlan& plan, std::ostream& out);

// A new repository at `folder` (which must not exist) holding the plan's history, its "main"
// branch checked out, and the commit graph written when the plan says so. The git executable
// runs fast-import; false when any step failed.
bool generate_history_repository(const std::string& git, const std::filesystem::path& folder,
                                 const HistoryRepositoryPlan& plan);

}  // namespace vellumark::bench
