#include "working_tree/unstaged_library_counts.h"

#include <algorithm>
#include <cstring>
#include <future>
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
#include "lib/run_beside.h"
#include "libgit2/blob_id.h"
#include "libgit2/git_diff_rules.h"
#include "libgit2/handles.h"
#include "libgit2/objects.h"
#include "libgit2/refusal.h"
#include "libgit2/repository_checks.h"

namespace vellumark {

// How git will treat one file. Of the library's own linkage, as the attributes the header
// declares hold it.
struct FileRules {
  enum class Kind { automatic, text, binary } kind = Kind::automatic;
  // text, eol or crlf is specified: git converts line endings when it reads the file, which
  // changes nothing only while the file holds no carriage return.
  bool line_endings = false;
  bool left_to_git = false;
};

namespace {

using libgit2::refuse;

// Larger working-tree files are left to git rather than read whole into memory here.
constexpr std::size_t kMostCountedBytes = 16u << 20;
constexpr unsigned kMostCountWorkers = 8;
constexpr std::size_t kLeastPerCountWorker = 16;
// A blob recorded smaller than this is read at once rather than proven part of the file by
// hashing: the two hashes fail for any edit inside the file, and then cost more than reading it.
constexpr std::size_t kLeastBytesProvenByHash = 64u << 10;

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

}  // namespace

// The rules of the paths asked about; a path asked about that no attribute names is in `asked`
// alone.
struct AskedAttributes {
  std::unordered_set<std::string> asked;
  std::unordered_map<std::string, FileRules> rules;
};

namespace {

// `known` with what git says of the requested paths it does not hold; git is asked only when
// there are any.
Result<std::shared_ptr<const AskedAttributes>> attribute_rules(
    const std::filesystem::path& repository, std::span<const UnstagedCountRequest> requests,
    const CountingSettings& settings, std::shared_ptr<const AskedAttributes> known) {
  std::string input;
  std::vector<std::string_view> asked;
  for (const UnstagedCountRequest& request : requests) {
    if (known && known->asked.contains(request.path)) continue;
    input += request.path;
    input += '\0';
    asked.push_back(request.path);
  }
  if (asked.empty() && known) return known;
  auto read =
      known ? std::make_shared<AskedAttributes>(*known) : std::make_shared<AskedAttributes>();
  for (std::string_view path : asked) read->asked.emplace(path);
  if (asked.empty()) return read;
  GitOutput output = VM_TRY(run_git_checked(check_all_attr_run(repository, input)));
  std::optional<std::vector<AttributeRecord>> records =
      parse_check_attr_records(output.stdout_bytes);
  if (!records) return refuse("unexpected attribute output");
  std::unordered_map<std::string, FileRules>& rules = read->rules;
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
  return std::shared_ptr<const AskedAttributes>(std::move(read));
}

// The counts of an edit that only inserts or only removes whole lines (after the lines both
// sides share at their start and end), which every diff counts the same; nothing otherwise.
std::optional<UnstagedCounts> insertion_or_removal(std::string_view old_bytes,
                                                   std::string_view new_bytes) {
  const std::size_t shortest = std::min(old_bytes.size(), new_bytes.size());
  // Whole blocks by memcmp first: a byte loop over a large file costs more than its hashing.
  constexpr std::size_t kBlock = 256;
  std::size_t head = 0;
  while (head + kBlock <= shortest &&
         std::memcmp(old_bytes.data() + head, new_bytes.data() + head, kBlock) == 0)
    head += kBlock;
  while (head < shortest && old_bytes[head] == new_bytes[head]) ++head;
  if (head == old_bytes.size() && head == new_bytes.size()) return UnstagedCounts{0, 0};
  // Back to the start of the line the sides part in.
  while (head > 0 && old_bytes[head - 1] != '\n') --head;
  std::size_t tail = 0;
  while (tail + kBlock <= shortest - head &&
         std::memcmp(old_bytes.data() + old_bytes.size() - tail - kBlock,
                     new_bytes.data() + new_bytes.size() - tail - kBlock, kBlock) == 0)
    tail += kBlock;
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

// The index blob's bytes where the working-tree file provably begins or ends with them, whole
// lines having been added after or before: that part of the file, proven by hashing it to the
// blob's id, so the blob is never inflated. The size the index recorded for the file is the
// first guess at the blob's; the object database is asked only when that guess fails.
std::optional<std::string_view> blob_within_file(git_odb* odb, const git_oid& id,
                                                 std::optional<std::size_t> recorded_size,
                                                 std::string_view file) {
  auto hashes_to_blob = [&id](std::string_view part) {
    return libgit2::bytes_have_blob_id(part, id);
  };
  auto within_at = [&](std::size_t size) -> std::optional<std::string_view> {
    if (size > file.size()) return std::nullopt;
    const std::string_view head = file.substr(0, size);
    if ((size == 0 || size == file.size() || head.back() == '\n') && hashes_to_blob(head))
      return head;
    const std::string_view tail = file.substr(file.size() - size);
    if (size < file.size() && file[file.size() - size - 1] == '\n' && hashes_to_blob(tail))
      return tail;
    return std::nullopt;
  };
  if (recorded_size)
    if (std::optional<std::string_view> within = within_at(*recorded_size)) return within;
  std::size_t size = 0;
  git_object_t type = GIT_OBJECT_INVALID;
  if (git_odb_read_header(&size, &type, odb, &id) != 0 || type != GIT_OBJECT_BLOB ||
      size == recorded_size)
    return std::nullopt;
  return within_at(size);
}

// What counting one file found before its attributes are known, as they are read beside.
struct CountedFile {
  bool carriage_return = false;
  bool looks_binary = false;              // by git's own test, on either side
  std::optional<UnstagedCounts> as_text;  // unless it looks binary; nothing where git must
};

std::optional<UnstagedCounts> text_counts(std::string_view old_bytes, std::string_view new_bytes,
                                          const std::string& path) {
  if (std::optional<UnstagedCounts> direct = insertion_or_removal(old_bytes, new_bytes))
    return direct;
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  // Binariness is decided by git's rules, apart from the diff.
  options.flags |= GIT_DIFF_FORCE_TEXT | GIT_DIFF_INDENT_HEURISTIC;
  // From buffers, without the repository: libgit2 would look the path's diff driver up in its
  // attributes under one lock, which serializes the threads, and only for hunk headers.
  Result<libgit2::Patch> patch = libgit2::acquire<libgit2::Patch>(
      git_patch_from_buffers, old_bytes.data(), old_bytes.size(), path.c_str(), new_bytes.data(),
      new_bytes.size(), path.c_str(), &options);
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

std::optional<CountedFile> count_file(git_repository* repository, git_odb* odb,
                                      const std::filesystem::path& worktree_root,
                                      const UnstagedCountRequest& request,
                                      std::optional<std::size_t> recorded_size,
                                      bool even_if_binary = false) {
  std::optional<std::string> file =
      read_regular_file_up_to(worktree_root / request.path, kMostCountedBytes, false);
  if (!file) return std::nullopt;
  Result<git_oid> id = libgit2::parse_object_id(request.index_object);
  if (!id) return std::nullopt;
  std::string_view old_bytes;
  Result<libgit2::Blob> blob = libgit2::Blob();
  const bool worth_proving = !recorded_size || *recorded_size >= kLeastBytesProvenByHash;
  std::optional<std::string_view> within;
  if (worth_proving) within = blob_within_file(odb, *id, recorded_size, *file);
  if (within) {
    old_bytes = *within;
  } else {
    blob = libgit2::acquire<libgit2::Blob>(git_blob_lookup, repository, &*id);
    if (!blob) return std::nullopt;
    old_bytes = std::string_view(static_cast<const char*>(git_blob_rawcontent(blob->get())),
                                 static_cast<std::size_t>(git_blob_rawsize(blob->get())));
  }
  CountedFile counted;
  counted.carriage_return = file->find('\r') != std::string::npos;
  counted.looks_binary = old_bytes.size() > libgit2::kGitBigFileBytes ||
                         libgit2::looks_binary_to_git(old_bytes) ||
                         libgit2::looks_binary_to_git(*file);
  if (!counted.looks_binary || even_if_binary)
    counted.as_text = text_counts(old_bytes, *file, request.path);
  return counted;
}

// The counts numstat prints for the file under its attributes; nothing where git must count.
std::optional<UnstagedCounts> under_rules(const std::optional<CountedFile>& counted,
                                          const FileRules& rules) {
  if (!counted || rules.left_to_git) return std::nullopt;
  if (rules.line_endings && counted->carriage_return) return std::nullopt;
  // What numstat prints for a binary file: "-" for both counts.
  const UnstagedCounts binary{std::nullopt, std::nullopt};
  if (rules.kind == FileRules::Kind::binary) return binary;
  if (counted->looks_binary && rules.kind == FileRules::Kind::automatic) return binary;
  return counted->as_text;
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

Result<CountedUnstaged> count_all(const std::filesystem::path& repository,
                                  const std::filesystem::path& worktree_root,
                                  std::span<const UnstagedCountRequest> requests,
                                  std::shared_ptr<const AskedAttributes> known) {
  libgit2::Repository opened = VM_TRY(libgit2::open_repository_for_read(repository));
  CountingSettings settings = VM_TRY(counting_settings(opened.get()));
  const bool attributes = libgit2::attributes_may_apply(opened.get(), settings.attributes_file_set,
                                                        folders_of(requests));
  std::vector<std::optional<std::size_t>> recorded_sizes(requests.size());
  if (Result<libgit2::Index> index =
          libgit2::acquire<libgit2::Index>(git_repository_index, opened.get())) {
    for (std::size_t i = 0; i < requests.size(); ++i)
      if (const git_index_entry* entry =
              git_index_get_bypath(index->get(), requests[i].path.c_str(), 0))
        recorded_sizes[i] = entry->file_size;
  }
  opened.reset();
  // git reads the attributes while the files are counted; they are needed only at the end.
  std::future<Result<std::shared_ptr<const AskedAttributes>>> rules_read;
  if (attributes)
    rules_read = start_beside(
        [&] { return attribute_rules(repository, requests, settings, std::move(known)); });

  std::vector<std::optional<CountedFile>> counted(requests.size());
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers = std::clamp<std::size_t>(requests.size() / kLeastPerCountWorker, 1,
                                                      std::min(cores, kMostCountWorkers));
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      // A handle per thread: libgit2's object caches are not shared between them.
      Result<libgit2::Repository> own = libgit2::open_repository(repository);
      if (!own) return;
      Result<libgit2::Odb> odb = libgit2::acquire<libgit2::Odb>(git_repository_odb, own->get());
      if (!odb) return;
      for (std::size_t i = w; i < requests.size(); i += workers)
        counted[i] =
            count_file(own->get(), odb->get(), worktree_root, requests[i], recorded_sizes[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  CountedUnstaged result;
  if (attributes) result.attributes = VM_TRY(rules_read.get());
  static const std::unordered_map<std::string, FileRules> kNone;
  const std::unordered_map<std::string, FileRules>& rules =
      result.attributes ? result.attributes->rules : kNone;
  std::vector<std::optional<UnstagedCounts>>& counts = result.counts;
  counts.resize(requests.size());
  const FileRules unspecified;
  std::optional<Result<libgit2::Repository>> late;  // for the rare file recounted below
  for (std::size_t i = 0; i < requests.size(); ++i) {
    auto found = rules.find(requests[i].path);
    const FileRules& file_rules = found == rules.end() ? unspecified : found->second;
    // Bytes that look binary but are to be diffed as text were not diffed above.
    if (counted[i] && counted[i]->looks_binary && file_rules.kind == FileRules::Kind::text) {
      if (!late) late = libgit2::open_repository(repository);
      Result<libgit2::Odb> odb =
          *late ? libgit2::acquire<libgit2::Odb>(git_repository_odb, (*late)->get())
                : Result<libgit2::Odb>(std::unexpected(late->error()));
      counted[i] = odb ? count_file((*late)->get(), odb->get(), worktree_root, requests[i],
                                    recorded_sizes[i], true)
                       : std::nullopt;
    }
    counts[i] = under_rules(counted[i], file_rules);
  }
  return result;
}

}  // namespace

std::vector<std::string> asked_attribute_paths(const AskedAttributes& attributes) {
  return {attributes.asked.begin(), attributes.asked.end()};
}

CountedUnstaged count_unstaged_with_attributes(const std::filesystem::path& repository,
                                               const std::filesystem::path& worktree_root,
                                               std::span<const UnstagedCountRequest> requests,
                                               std::shared_ptr<const AskedAttributes> known) {
  if (requests.empty()) return {{}, std::move(known)};
  Result<CountedUnstaged> counted = count_all(repository, worktree_root, requests, known);
  if (!counted) return {std::vector<std::optional<UnstagedCounts>>(requests.size()), known};
  return std::move(*counted);
}

std::vector<std::optional<UnstagedCounts>> count_unstaged_in_process(
    const std::filesystem::path& repository, const std::filesystem::path& worktree_root,
    std::span<const UnstagedCountRequest> requests) {
  return count_unstaged_with_attributes(repository, worktree_root, requests).counts;
}

}  // namespace vellumark
