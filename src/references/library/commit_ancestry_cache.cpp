/*
 * Gives each commit a small index and keeps its parents, time and level under it. node() turns an
 * id into an index without reading the commit; parse() then fills the entry from the commit-graph
 * if the node has a position there, or from the object if not. Indexes stay valid because `nodes_`
 * only grows, but references into it do not survive an add().
 */
#include "references/library/commit_ancestry_cache.h"

#include <cstring>
#include <string_view>

#include "errors/try.h"
#include "libgit2/objects.h"
#include "libgit2/refusal.h"

namespace vellumark {

std::size_t ObjectIdHash::operator()(const git_oid& id) const {
  // Object ids are already uniformly spread; their first bytes are hash enough.
  std::size_t hash = 0;
  // Copied because the id bytes promise no alignment for a wider read. The value depends on the
  // machine's byte order.
  std::memcpy(&hash, id.id, sizeof hash);
  return hash;
}

CommitAncestryCache::CommitAncestryCache(git_repository* repository) : repository_(repository) {
  // The common directory is used because a linked worktree keeps no objects folder of its own.
  // Without a usable graph, every commit is read through libgit2.
  const char* common = git_repository_commondir(repository);
  if (common != nullptr) graph_ = CommitGraphFile::open(std::filesystem::path(common) / "objects");
  if (graph_) by_position_.assign(graph_->size(), kNone);
}

namespace {

// Whether the committer line holds one ">" alone: git reads the date after the first, libgit2
// (and newer gits) after the last.
bool committer_date_read_alike(git_commit* commit) {
  std::string_view header = git_commit_raw_header(commit) ? git_commit_raw_header(commit) : "";
  // Matched only at the start of a line, so the same word inside an author's name is passed over.
  std::size_t start = header.starts_with("committer ") ? 0 : header.find("\ncommitter ");
  if (start == std::string_view::npos) return false;
  std::string_view line = header.substr(start == 0 ? 0 : start + 1);
  line = line.substr(0, line.find('\n'));
  const std::size_t close = line.find('>');
  return close != std::string_view::npos && line.find('>', close + 1) == std::string_view::npos;
}

}  // namespace

std::uint32_t CommitAncestryCache::add(const git_oid& id, std::uint32_t position) {
  Node created;
  created.id = id;
  created.graph_position = position;
  nodes_.push_back(created);
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

std::uint32_t CommitAncestryCache::node_at_position(std::uint32_t position) {
  // This reference survives add(), which grows `nodes_` and leaves `by_position_` alone.
  std::uint32_t& known = by_position_[position];
  if (known == kNone) known = add(graph_->id(position), position);
  return known;
}

std::uint32_t CommitAncestryCache::node(const git_oid& id) {
  if (auto found = outside_graph_.find(id); found != outside_graph_.end()) return found->second;
  if (graph_) {
    if (std::optional<std::uint32_t> position = graph_->find(id))
      return node_at_position(*position);
  }
  const std::uint32_t made = add(id, kNone);
  outside_graph_.emplace(id, made);
  return made;
}

Result<void> CommitAncestryCache::parse(std::uint32_t index) {
  if (nodes_[index].parsed) return {};
  const std::uint32_t position = nodes_[index].graph_position;
  std::vector<std::uint32_t> parents;
  std::uint64_t time = 0;
  std::uint32_t level = kUnknownLevel;
  if (position != kNone) {
    if (!graph_->parents(position, scratch_))
      return libgit2::refuse("Unreadable commit-graph file");
    // Parents get nodes but are not parsed, so one call never walks further into the history.
    for (std::uint32_t parent : scratch_) parents.push_back(node_at_position(parent));
    time = graph_->commit_time(position);
    level = graph_->level(position);
  } else {
    const git_oid id = nodes_[index].id;
    libgit2::Commit commit = VM_TRY(libgit2::lookup_commit(repository_, id));
    if (!committer_date_read_alike(commit.get()))
      return libgit2::refuse("Commit dates git reads otherwise require CLI");
    // git reads a date's sign and wraps it: "-1" comes after every other date.
    time = static_cast<std::uint64_t>(git_commit_time(commit.get()));
    const unsigned int count = git_commit_parentcount(commit.get());
    for (unsigned int i = 0; i < count; ++i)
      parents.push_back(node(*git_commit_parent_id(commit.get(), i)));
  }
  // Taken only now, because making the parents' nodes may have moved `nodes_`. An earlier refusal
  // leaves the node unparsed.
  Node& parsed = nodes_[index];
  parsed.parents_begin = static_cast<std::uint32_t>(parent_nodes_.size());
  parsed.parents_count = static_cast<std::uint32_t>(parents.size());
  parent_nodes_.insert(parent_nodes_.end(), parents.begin(), parents.end());
  parsed.time = time;
  parsed.level = level;
  parsed.parsed = true;
  return {};
}

// The span points into `parent_nodes_`, so a later parse() may invalidate it. Copy the indexes
// first if parsing goes on while they are in use.
std::span<const std::uint32_t> CommitAncestryCache::parents(std::uint32_t index) const {
  const Node& known = nodes_[index];
  return std::span(parent_nodes_).subspan(known.parents_begin, known.parents_count);
}

}  // namespace vellumark
