#include "history/library/page_totals_counter.h"

#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>
#include <numeric>
#include <set>
#include <string_view>
#include <unordered_set>

#include <git2.h>

#include "git_command/local_objects_only.h"
#include "git_command/verbs/git_check_attr.h"
#include "history/history_record_read.h"
#include "history/library/history_read_candidate.h"
#include "lib/in_parallel.h"
#include "lib/run_beside.h"
#include "libgit2/attribute_files.h"
#include "libgit2/git_diff_rules.h"
#include "libgit2/objects.h"
#include "libgit2/refusal.h"
#include "libgit2/repository_checks.h"
#include "repository/repository_stamp.h"
#include "text/ascii_case.h"

namespace vellumark {
namespace {

using libgit2::attributes_may_apply;
using libgit2::git_line_count;
using libgit2::kGitBigFileBytes;
using libgit2::looks_binary_to_git;
using libgit2::refuse;

constexpr unsigned kMostWorkers = 4;

// How git will treat one changed file.
enum class FileKind { automatic, text, binary, left_to_git };

struct FileChange {
  std::size_t commit = 0;
  git_oid old_id{};
  git_oid new_id{};
  bool has_old = false;
  bool has_new = false;
  std::string path;
  // git reads the diff attribute of regular files alone: a symbolic link's target is counted
  // as text by its bytes, whatever the attributes say.
  bool link = false;
  FileKind kind = FileKind::automatic;
};

// Settings under which libgit2's counts could differ from git's for every file.
std::optional<std::string> page_totals_setting_refusal(std::string_view name, const char*) {
  if (name == "core.bigfilethreshold" || libgit2::is_plain_diff_setting(name))
    return std::string(kCustomDiffConfiguration);
  return std::nullopt;
}

// Diff drivers whose "binary" or "textconv" setting decides binariness on its own: a path that
// names one is counted by git.
Result<std::unordered_set<std::string>> drivers_with_settings(git_repository* repository,
                                                              bool& attributes_file_set) {
  std::unordered_set<std::string> drivers;
  VM_TRY(libgit2::refuse_settings(repository, [&](std::string_view name, const char* value) {
    if (auto refusal = page_totals_setting_refusal(name, value)) return refusal;
    if (name == "core.attributesfile") attributes_file_set = true;
    if (name.starts_with("diff.") && (name.ends_with(".binary") || name.ends_with(".textconv"))) {
      std::string_view driver = name.substr(5, name.rfind('.') - 5);
      drivers.emplace(driver);
    }
    return std::optional<std::string>();
  }));
  return drivers;
}

bool is_tree(git_filemode_t mode) { return mode == GIT_FILEMODE_TREE; }
bool is_link(git_filemode_t mode) { return mode == GIT_FILEMODE_LINK; }

// The object into `handle`; false where the repository lacks it (a partial clone leaves most
// blobs with the remote it came from).
template <typename Handle>
Result<bool> lookup_present(int (*lookup)(typename Handle::pointer*, git_repository*,
                                          const git_oid*),
                            git_repository* repository, const git_oid& id, Handle& handle) {
  typename Handle::pointer raw = nullptr;
  const int code = lookup(&raw, repository, &id);
  if (code == GIT_ENOTFOUND) return false;
  if (code != 0) return libgit2::refuse_with_library_error();
  handle.reset(raw);
  return true;
}

// What the change of one commit needs: its files listed, git to count it, or objects that are
// not in the repository.
enum class ChangeRead { listed, left_to_git, missing_objects };

// The changes between two trees (either may be missing) as a tree-to-tree diff without rename
// detection lists them, with every file below a changed folder. Subtrees of equal ids are
// skipped unread, which costs far less than the library's tree diff. Left to git: a
// submodule, a file turned symbolic link or back, a file turned folder or back.
Result<ChangeRead> tree_changes(git_repository* repository, const git_tree* old_tree,
                                const git_tree* new_tree, const std::string& prefix,
                                std::size_t commit, std::vector<FileChange>& changes) {
  // False for a tree that is not in the repository.
  auto lookup_tree = [repository](const git_tree_entry* entry,
                                  libgit2::Tree& tree) -> Result<bool> {
    if (entry == nullptr) return true;
    return lookup_present(git_tree_lookup, repository, *git_tree_entry_id(entry), tree);
  };
  std::size_t new_count = new_tree ? git_tree_entrycount(new_tree) : 0;
  std::size_t old_count = old_tree ? git_tree_entrycount(old_tree) : 0;
  auto visit = [&](const git_tree_entry* old_entry,
                   const git_tree_entry* new_entry) -> Result<ChangeRead> {
    const char* name = git_tree_entry_name(new_entry ? new_entry : old_entry);
    const git_filemode_t old_mode =
        old_entry ? git_tree_entry_filemode(old_entry) : GIT_FILEMODE_UNREADABLE;
    const git_filemode_t new_mode =
        new_entry ? git_tree_entry_filemode(new_entry) : GIT_FILEMODE_UNREADABLE;
    if (old_entry && new_entry && old_mode == new_mode &&
        git_oid_equal(git_tree_entry_id(old_entry), git_tree_entry_id(new_entry)))
      return ChangeRead::listed;
    if (old_mode == GIT_FILEMODE_COMMIT || new_mode == GIT_FILEMODE_COMMIT)
      return ChangeRead::left_to_git;
    const bool old_tree_entry = old_entry && is_tree(old_mode);
    const bool new_tree_entry = new_entry && is_tree(new_mode);
    if (old_entry && new_entry &&
        (old_tree_entry != new_tree_entry || is_link(old_mode) != is_link(new_mode)))
      return ChangeRead::left_to_git;
    std::string path = prefix + name;
    if (old_tree_entry || new_tree_entry) {
      libgit2::Tree old_subtree;
      libgit2::Tree new_subtree;
      if (!VM_TRY(lookup_tree(old_entry, old_subtree)) ||
          !VM_TRY(lookup_tree(new_entry, new_subtree)))
        return ChangeRead::missing_objects;
      return tree_changes(repository, old_subtree.get(), new_subtree.get(), path + '/', commit,
                          changes);
    }
    FileChange change;
    change.commit = commit;
    change.path = std::move(path);
    change.has_old = old_entry != nullptr;
    change.has_new = new_entry != nullptr;
    change.link = is_link(new_entry ? new_mode : old_mode);
    if (old_entry) change.old_id = *git_tree_entry_id(old_entry);
    if (new_entry) change.new_id = *git_tree_entry_id(new_entry);
    changes.push_back(std::move(change));
    return ChangeRead::listed;
  };
  for (std::size_t e = 0; e < new_count; ++e) {
    const git_tree_entry* new_entry = git_tree_entry_byindex(new_tree, e);
    const git_tree_entry* old_entry =
        old_tree ? git_tree_entry_byname(old_tree, git_tree_entry_name(new_entry)) : nullptr;
    if (ChangeRead read = VM_TRY(visit(old_entry, new_entry)); read != ChangeRead::listed)
      return read;
  }
  for (std::size_t e = 0; e < old_count; ++e) {
    const git_tree_entry* old_entry = git_tree_entry_byindex(old_tree, e);
    if (new_tree && git_tree_entry_byname(new_tree, git_tree_entry_name(old_entry)) != nullptr)
      continue;
    if (ChangeRead read = VM_TRY(visit(old_entry, nullptr)); read != ChangeRead::listed)
      return read;
  }
  return ChangeRead::listed;
}

// The root tree of a commit; false where it is not in the repository.
Result<bool> root_tree_of(git_repository* repository, const git_commit* commit,
                          libgit2::Tree& tree) {
  return lookup_present(git_tree_lookup, repository, *git_commit_tree_id(commit), tree);
}

// The first-parent change of one commit.
Result<ChangeRead> collect_changes(git_repository* repository, const HistoryCommit& record,
                                   std::size_t commit, std::vector<FileChange>& changes) {
  libgit2::Commit commit_object = VM_TRY(libgit2::lookup_full_commit_id(repository, record.id));
  libgit2::Tree parent_tree;
  if (git_commit_parentcount(commit_object.get()) > 0) {
    libgit2::Commit parent =
        VM_TRY(libgit2::acquire<libgit2::Commit>(git_commit_parent, commit_object.get(), 0u));
    if (!VM_TRY(root_tree_of(repository, parent.get(), parent_tree)))
      return ChangeRead::missing_objects;
  }
  libgit2::Tree tree;
  if (!VM_TRY(root_tree_of(repository, commit_object.get(), tree)))
    return ChangeRead::missing_objects;
  return tree_changes(repository, parent_tree.get(), tree.get(), "", commit, changes);
}

Result<AttributeValues> diff_attributes(const std::filesystem::path& path,
                                        const std::vector<FileChange>& files) {
  std::string input;
  std::unordered_set<std::string_view> asked;
  for (const FileChange& file : files) {
    if (!asked.insert(file.path).second) continue;
    input += file.path;
    input += '\0';
  }
  // An index's ".gitattributes" that a partial clone lacks is not fetched for it.
  GitOutput output = VM_TRY(run_git(local_objects_only(check_attr_run(path, "diff", input))));
  VM_TRY(ensure_git_success(output));
  std::optional<AttributeValues> values = parse_check_attr_output(output.stdout_bytes);
  if (!values) return refuse("unexpected attribute output");
  return std::move(*values);
}

FileKind kind_of(const std::string& value,
                 const std::unordered_set<std::string>& drivers_with_settings) {
  if (value == "unspecified") return FileKind::automatic;
  if (value == "set") return FileKind::text;
  if (value == "unset") return FileKind::binary;
  return drivers_with_settings.contains(value) ? FileKind::left_to_git : FileKind::automatic;
}

std::string_view blob_bytes(git_blob* blob) {
  return {static_cast<const char*>(git_blob_rawcontent(blob)),
          static_cast<std::size_t>(git_blob_rawsize(blob))};
}

bool binary_side(git_blob* blob) {
  return blob &&
         (git_blob_rawsize(blob) > kGitBigFileBytes || looks_binary_to_git(blob_bytes(blob)));
}

// False where the blob is not in the repository.
Result<bool> lookup_blob(git_repository* repository, const git_oid& id, libgit2::Blob& blob) {
  return lookup_present(git_blob_lookup, repository, id, blob);
}

// Nothing where a blob of the change is not in the repository.
Result<std::optional<CountedTotals>> count_file(git_repository* repository,
                                                const FileChange& file) {
  libgit2::Blob old_blob;
  libgit2::Blob new_blob;
  if (file.has_old && !VM_TRY(lookup_blob(repository, file.old_id, old_blob))) return std::nullopt;
  if (file.has_new && !VM_TRY(lookup_blob(repository, file.new_id, new_blob))) return std::nullopt;
  if (file.kind == FileKind::binary) return CountedTotals{};
  if (file.kind == FileKind::automatic &&
      (binary_side(old_blob.get()) || binary_side(new_blob.get())))
    return CountedTotals{};
  if (!old_blob && git_blob_rawsize(new_blob.get()) <= kDirectCountBytes)
    return CountedTotals{git_line_count(blob_bytes(new_blob.get())), 0};
  if (!new_blob && git_blob_rawsize(old_blob.get()) <= kDirectCountBytes)
    return CountedTotals{0, git_line_count(blob_bytes(old_blob.get()))};
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  // Binariness was decided above, by git's rules; forced text also keeps a diff driver's own
  // binary setting out of the count.
  options.flags |= GIT_DIFF_FORCE_TEXT | GIT_DIFF_INDENT_HEURISTIC;
  // From the blobs, whose ids are known: from buffers libgit2 hashes both sides again first.
  // No path: the driver the library would look up for it names only hunk headers, and each
  // worker's handle keeps an attributes cache of its own.
  libgit2::Patch patch = VM_TRY(libgit2::acquire<libgit2::Patch>(
      git_patch_from_blobs, old_blob.get(), nullptr, new_blob.get(), nullptr, &options));
  if (!patch) return CountedTotals{};
  std::size_t additions = 0;
  std::size_t deletions = 0;
  if (git_patch_line_stats(nullptr, &additions, &deletions, patch.get()) != 0)
    return libgit2::refuse_with_library_error();
  return CountedTotals{additions, deletions};
}

// Whether the repository came from a promisor remote: its configuration names one, or a pack
// of it came from one. Either may be read loosely: a repository taken for one costs only a
// look at its objects.
bool is_partial_clone(const std::filesystem::path& path) {
  std::optional<RepositoryLocation> location = locate_repository(path);
  if (!location) return true;
  std::ifstream config(location->common_directory / "config", std::ios::binary);
  std::string text = text::ascii_lowercase(
      std::string((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>()));
  if (text.find("promisor") != std::string::npos || text.find("partialclone") != std::string::npos)
    return true;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(location->common_directory / "objects" / "pack", error))
    if (entry.path().extension() == ".promisor") return true;
  return false;
}

Result<std::vector<bool>> read_missing_objects(const std::filesystem::path& path,
                                               std::span<const HistoryCommit> commits) {
  libgit2::Repository repository = VM_TRY(libgit2::open_repository_for_read(path));
  libgit2::Odb odb = VM_TRY(libgit2::acquire<libgit2::Odb>(git_repository_odb, repository.get()));
  std::vector<bool> missing(commits.size(), false);
  for (std::size_t i = 0; i < commits.size(); ++i) {
    std::vector<FileChange> changes;
    ChangeRead read = VM_TRY(collect_changes(repository.get(), commits[i], i, changes));
    missing[i] = read == ChangeRead::missing_objects ||
                 std::ranges::any_of(changes, [&](const FileChange& file) {
                   return (file.has_old && !git_odb_exists(odb.get(), &file.old_id)) ||
                          (file.has_new && !git_odb_exists(odb.get(), &file.new_id));
                 });
  }
  return missing;
}

}  // namespace

std::vector<bool> missing_objects_of(const std::filesystem::path& path,
                                     std::span<const HistoryCommit> commits) {
  if (commits.empty() || !is_partial_clone(path)) return {};
  return read_missing_objects(path, commits).value_or(std::vector<bool>());
}

Result<PageTotalsCount> count_page_totals(HistoryReadCandidate& candidate,
                                          std::span<const HistoryCommit> commits) {
  git_repository* repository = candidate.repository.get();
  bool attributes_file_set = false;
  std::unordered_set<std::string> drivers =
      VM_TRY(drivers_with_settings(repository, attributes_file_set));
  // Blob ids and trees are found through libgit2 in any repository location; git runs where
  // the call runs.
  const std::filesystem::path& path = candidate.path;

  std::vector<std::vector<FileChange>> changes(commits.size());
  // One byte per commit: the counting workers read it side by side.
  std::vector<unsigned char> left_to_git(commits.size(), 0);
  std::vector<unsigned char> missing(commits.size(), 0);
  // The trees are read in this thread through the candidate's handle: readers side by side
  // queue on the pack's lock, and each would open and close a handle of its own.
  for (std::size_t i = 0; i < commits.size(); ++i) {
    ChangeRead read = VM_TRY(collect_changes(repository, commits[i], i, changes[i]));
    if (read == ChangeRead::left_to_git) left_to_git[i] = 1;
    // Not asked of git either: it would fetch them from the remote.
    if (read == ChangeRead::missing_objects) missing[i] = left_to_git[i] = 1;
  }

  std::vector<FileChange> files;
  std::set<std::string> folder_set;
  for (std::size_t i = 0; i < commits.size(); ++i) {
    if (left_to_git[i]) continue;
    for (FileChange& file : changes[i]) {
      std::string_view folder = file.path;
      while (true) {
        std::size_t slash = folder.rfind('/');
        folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
        if (!folder_set.emplace(folder).second || folder.empty()) break;
      }
      files.push_back(std::move(file));
    }
  }

  PageTotalsCount count;
  count.folders.assign(folder_set.begin(), folder_set.end());
  // git's attributes are asked for beside the counting, which takes every file as git does
  // without a rule: only the files the answer gives a rule are counted again.
  std::optional<std::future<Result<AttributeValues>>> attributes;
  if (!files.empty() && attributes_may_apply(repository, attributes_file_set, count.folders)) {
    count.asked_git_for_attributes = true;
    attributes = start_beside(diff_attributes, std::cref(path), std::cref(files));
  }
  std::vector<CountedTotals> per_file(files.size());
  // One byte per file, each written by the one worker that counts the file.
  std::vector<unsigned char> file_missing(files.size(), 0);
  auto count_files = [&](std::span<const std::size_t> which) -> Result<void> {
    return in_parallel(which.size(), kMostWorkers,
                       [&](std::size_t, std::size_t first, std::size_t last) -> Result<void> {
                         libgit2::Repository own = VM_TRY(libgit2::open_repository(path));
                         for (std::size_t k = first; k < last; ++k) {
                           const std::size_t f = which[k];
                           if (left_to_git[files[f].commit] || file_missing[f]) continue;
                           std::optional<CountedTotals> counted =
                               VM_TRY(count_file(own.get(), files[f]));
                           if (counted)
                             per_file[f] = *counted;
                           else
                             file_missing[f] = 1;
                         }
                         return {};
                       });
  };
  std::vector<std::size_t> all(files.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  VM_TRY(count_files(all));
  if (attributes) {
    AttributeValues values = VM_TRY(attributes->get());
    std::vector<std::size_t> with_rules;
    for (std::size_t f = 0; f < files.size(); ++f) {
      auto found = values.find(files[f].path);
      if (found == values.end()) return refuse("missing attribute answer");
      files[f].kind = files[f].link ? FileKind::automatic : kind_of(found->second, drivers);
      if (files[f].kind == FileKind::left_to_git) left_to_git[files[f].commit] = 1;
      if (files[f].kind != FileKind::automatic) with_rules.push_back(f);
    }
    VM_TRY(count_files(with_rules));
  }

  for (std::size_t f = 0; f < files.size(); ++f)
    if (file_missing[f]) missing[files[f].commit] = left_to_git[files[f].commit] = 1;
  count.totals.assign(commits.size(), std::nullopt);
  count.missing_objects.assign(commits.size(), false);
  for (std::size_t i = 0; i < commits.size(); ++i) {
    count.missing_objects[i] = missing[i] != 0;
    if (!left_to_git[i]) count.totals[i] = CountedTotals{};
  }
  for (std::size_t f = 0; f < files.size(); ++f) {
    std::optional<CountedTotals>& totals = count.totals[files[f].commit];
    if (!totals) continue;
    totals->additions += per_file[f].additions;
    totals->deletions += per_file[f].deletions;
  }
  return count;
}

}  // namespace vellumark
