#include "working_tree/unstaged_library_counts.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <git2.h>

#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_check_attr.h"
#include "libgit2/git_diff_rules.h"
#include "libgit2/handles.h"
#include "libgit2/objects.h"
#include "libgit2/refusal.h"
#include "libgit2/repository_checks.h"

namespace vellumark {
namespace {

using libgit2::refuse;

// Larger working-tree files are left to git rather than read whole into memory here.
constexpr std::size_t kMostCountedBytes = 16u << 20;
constexpr unsigned kMostWorkers = 8;
constexpr std::size_t kLeastPerWorker = 16;

// How git will treat one file.
struct FileRules {
  enum class Kind { automatic, text, binary } kind = Kind::automatic;
  // text, eol or crlf is specified: git converts line endings when it reads the file, which
  // changes nothing only while the file holds no carriage return.
  bool line_endings = false;
  bool left_to_git = false;
};

// Settings under which git could convert or count differently for every file, and the diff
// drivers whose own "binary" or "textconv" setting decides binariness.
struct CountingSettings {
  bool attributes_file_set = false;
  std::unordered_set<std::string> drivers_with_settings;
};

Result<CountingSettings> counting_settings(git_repository* repository) {
  CountingSettings settings;
  VM_TRY(libgit2::refuse_settings(
      repository, [&](std::string_view name, const char*) -> std::optional<std::string> {
        if (name == "core.bigfilethreshold" || name == "core.autocrlf" || name == "core.eol" ||
            name == "core.safecrlf" || libgit2::is_plain_diff_setting(name))
          return std::string("Custom diff configuration requires CLI line counts");
        if (name == "core.attributesfile") settings.attributes_file_set = true;
        if (name.starts_with("diff.") && (name.ends_with(".binary") || name.ends_with(".textconv")))
          settings.drivers_with_settings.emplace(name.substr(5, name.rfind('.') - 5));
        return std::nullopt;
      }));
  return settings;
}

Result<std::unordered_map<std::string, FileRules>> attribute_rules(
    const std::filesystem::path& repository, std::span<const UnstagedCountRequest> requests,
    const CountingSettings& settings) {
  std::string input;
  for (const UnstagedCountRequest& request : requests) {
    input += request.path;
    input += '\0';
  }
  GitOutput output = VM_TRY(run_git_checked(check_all_attr_run(repository, input)));
  std::optional<std::vector<AttributeRecord>> records =
      parse_check_attr_records(output.stdout_bytes);
  if (!records) return refuse("unexpected attribute output");
  std::unordered_map<std::string, FileRules> rules;
  for (const AttributeRecord& record : *records) {
    FileRules& file = rules[record.path];
    const std::string& value = record.value;
    if (record.attribute == "diff") {
      if (value == "set") file.kind = FileRules::Kind::text;
      if (value == "unset") file.kind = FileRules::Kind::binary;
      if (settings.drivers_with_settings.contains(value)) file.left_to_git = true;
    } else if (record.attribute == "text" || record.attribute == "eol" ||
               record.attribute == "crlf") {
      file.line_endings = true;
    } else if (record.attribute == "filter" || record.attribute == "ident" ||
               record.attribute == "working-tree-encoding") {
      // "-filter" and "-ident" convert nothing.
      if (value != "unset") file.left_to_git = true;
    }
  }
  return rules;
}

// The counts of an edit that only inserts or only removes whole lines (after the lines both
// sides share at their start and end), which every diff counts the same; nothing otherwise.
std::optional<UnstagedCounts> insertion_or_removal(std::string_view old_bytes,
                                                   std::string_view new_bytes) {
  const std::size_t shortest = std::min(old_bytes.size(), new_bytes.size());
  std::size_t head = 0;
  while (head < shortest && old_bytes[head] == new_bytes[head]) ++head;
  if (head == old_bytes.size() && head == new_bytes.size()) return UnstagedCounts{0, 0};
  // Back to the start of the line the sides part in.
  while (head > 0 && old_bytes[head - 1] != '\n') --head;
  std::size_t tail = 0;
  while (tail < shortest - head &&
         old_bytes[old_bytes.size() - 1 - tail] == new_bytes[new_bytes.size() - 1 - tail])
    ++tail;
  // On to a line start on both sides within the shared end.
  auto line_start = [](std::string_view bytes, std::size_t at) {
    return at == 0 || bytes[at - 1] == '\n';
  };
  while (tail > 0 && !(line_start(old_bytes, old_bytes.size() - tail) &&
                       line_start(new_bytes, new_bytes.size() - tail)))
    --tail;
  const std::string_view old_middle = old_bytes.substr(head, old_bytes.size() - head - tail);
  const std::string_view new_middle = new_bytes.substr(head, new_bytes.size() - head - tail);
  // Files counted here are at most kMostCountedBytes long, so their line counts fit.
  auto lines = [](std::string_view bytes) {
    return static_cast<std::uint32_t>(libgit2::git_line_count(bytes));
  };
  if (old_middle.empty()) return UnstagedCounts{lines(new_middle), 0};
  if (new_middle.empty()) return UnstagedCounts{0, lines(old_middle)};
  return std::nullopt;
}

std::optional<UnstagedCounts> count_file(git_repository* repository,
                                         const std::filesystem::path& worktree_root,
                                         const UnstagedCountRequest& request,
                                         const FileRules& rules) {
  if (rules.left_to_git) return std::nullopt;
  std::optional<std::string> file =
      read_regular_file_up_to(worktree_root / request.path, kMostCountedBytes, false);
  if (!file) return std::nullopt;
  if (rules.line_endings && file->find('\r') != std::string::npos) return std::nullopt;
  Result<git_oid> id = libgit2::parse_object_id(request.index_object);
  if (!id) return std::nullopt;
  Result<libgit2::Blob> blob = libgit2::acquire<libgit2::Blob>(git_blob_lookup, repository, &*id);
  if (!blob) return std::nullopt;
  const std::string_view old_bytes(static_cast<const char*>(git_blob_rawcontent(blob->get())),
                                   static_cast<std::size_t>(git_blob_rawsize(blob->get())));
  // What numstat prints for a binary file: "-" for both counts.
  const UnstagedCounts binary{std::nullopt, std::nullopt};
  if (rules.kind == FileRules::Kind::binary) return binary;
  if (rules.kind == FileRules::Kind::automatic &&
      (git_blob_rawsize(blob->get()) > libgit2::kGitBigFileBytes ||
       libgit2::looks_binary_to_git(old_bytes) || libgit2::looks_binary_to_git(*file)))
    return binary;
  if (std::optional<UnstagedCounts> direct = insertion_or_removal(old_bytes, *file)) return direct;
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  // Binariness was decided above, by git's rules.
  options.flags |= GIT_DIFF_FORCE_TEXT | GIT_DIFF_INDENT_HEURISTIC;
  // From buffers, without the repository: libgit2 would look the path's diff driver up in its
  // attributes under one lock, which serializes the threads, and only for hunk headers.
  Result<libgit2::Patch> patch = libgit2::acquire<libgit2::Patch>(
      git_patch_from_buffers, old_bytes.data(), old_bytes.size(), request.path.c_str(),
      file->data(), file->size(), request.path.c_str(), &options);
  if (!patch) return std::nullopt;
  std::size_t additions = 0;
  std::size_t deletions = 0;
  if (*patch && git_patch_line_stats(nullptr, &additions, &deletions, patch->get()) != 0)
    return std::nullopt;
  constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();
  if (additions > kMost || deletions > kMost) return std::nullopt;
  return UnstagedCounts{static_cast<std::uint32_t>(additions),
                        static_cast<std::uint32_t>(deletions)};
}

std::vector<std::string> folders_of(std::span<const UnstagedCountRequest> requests) {
  std::set<std::string> folders;
  for (const UnstagedCountRequest& request : requests) {
    std::string_view folder = request.path;
    while (true) {
      std::size_t slash = folder.rfind('/');
      folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
      if (!folders.emplace(folder).second || folder.empty()) break;
    }
  }
  return {folders.begin(), folders.end()};
}

Result<std::vector<std::optional<UnstagedCounts>>> count_all(
    const std::filesystem::path& repository, const std::filesystem::path& worktree_root,
    std::span<const UnstagedCountRequest> requests) {
  libgit2::Repository opened = VM_TRY(libgit2::open_repository_for_read(repository));
  CountingSettings settings = VM_TRY(counting_settings(opened.get()));
  std::unordered_map<std::string, FileRules> rules;
  if (libgit2::attributes_may_apply(opened.get(), settings.attributes_file_set,
                                    folders_of(requests)))
    rules = VM_TRY(attribute_rules(repository, requests, settings));
  opened.reset();

  std::vector<std::optional<UnstagedCounts>> counts(requests.size());
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers =
      std::clamp<std::size_t>(requests.size() / kLeastPerWorker, 1, std::min(cores, kMostWorkers));
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      // A handle per thread: libgit2's object caches are not shared between them.
      Result<libgit2::Repository> own = libgit2::open_repository(repository);
      if (!own) return;
      const FileRules unspecified;
      for (std::size_t i = w; i < requests.size(); i += workers) {
        auto found = rules.find(requests[i].path);
        counts[i] = count_file(own->get(), worktree_root, requests[i],
                               found == rules.end() ? unspecified : found->second);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return counts;
}

}  // namespace

std::vector<std::optional<UnstagedCounts>> count_unstaged_in_process(
    const std::filesystem::path& repository, const std::filesystem::path& worktree_root,
    std::span<const UnstagedCountRequest> requests) {
  if (requests.empty()) return {};
  Result<std::vector<std::optional<UnstagedCounts>>> counted =
      count_all(repository, worktree_root, requests);
  if (!counted) return std::vector<std::optional<UnstagedCounts>>(requests.size());
  return std::move(*counted);
}

}  // namespace vellumark
