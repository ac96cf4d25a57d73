#include "history/totals_rules.h"

#include <git2.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "history/commit_index/sodium_ready.h"
#include "libgit2/attribute_files.h"
#include "libgit2/handles.h"
#include "libgit2/read_backend.h"
#include "libgit2/repository_checks.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// Raised whenever the way totals are counted changes, so that older totals are left aside.
constexpr std::string_view kCountingVersion = "line totals 1, libgit2 " LIBGIT2_VERSION "\n";
// An attributes file larger than this is not read: the rules are then not known.
constexpr std::uintmax_t kLargestAttributesFile = 4u << 20;

class RulesDigest {
 public:
  RulesDigest() {
    ready_sodium();
    crypto_generichash_init(&state_, nullptr, 0, 32);
  }
  // Each piece with its length, so that no two lists of pieces read alike.
  void add(std::string_view piece) {
    const std::uint64_t length = piece.size();
    crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(&length),
                              sizeof length);
    crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(piece.data()),
                              piece.size());
  }
  TotalsRules finish() {
    TotalsRules digest{};
    crypto_generichash_final(&state_, digest.data(), digest.size());
    return digest;
  }

 private:
  crypto_generichash_state state_{};
};

// The settings git's numstat counts by: the diff section and every diff driver, the
// threshold above which a file is binary, and where the user's attributes file lies.
bool counts_by(std::string_view name) {
  return name.starts_with("diff.") || name == "core.bigfilethreshold" ||
         name == "core.attributesfile";
}

// False where the file is there but cannot be read whole.
bool add_file(RulesDigest& digest, const fs::path& file) {
  std::error_code error;
  fs::file_status status = fs::status(file, error);
  if (!fs::exists(status)) {
    digest.add("absent");
    return true;
  }
  std::uintmax_t size = fs::file_size(file, error);
  if (error || size > kLargestAttributesFile) return false;
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  digest.add("file");
  digest.add(bytes);
  return true;
}

std::optional<fs::path> expanded_home(std::string_view configured) {
  if (!configured.starts_with("~/")) return fs::path(configured);
  const char* home = std::getenv("HOME");
  if (home == nullptr) return std::nullopt;
  return fs::path(home) / configured.substr(2);
}

}  // namespace

std::optional<TotalsRules> totals_rules_of(const RepositoryLocation& location) {
  if (location.git_directory == location.inspected || libgit2_read_blocker()) return std::nullopt;
  Result<libgit2::Repository> repository = libgit2::open_repository(location.inspected);
  if (!repository) return std::nullopt;
  RulesDigest digest;
  digest.add(kCountingVersion);

  Result<libgit2::Config> config =
      libgit2::acquire<libgit2::Config>(git_repository_config_snapshot, repository->get());
  if (!config) return std::nullopt;
  Result<libgit2::ConfigIterator> entries =
      libgit2::acquire<libgit2::ConfigIterator>(git_config_iterator_new, config->get());
  if (!entries) return std::nullopt;
  std::optional<std::string> attributes_file;
  for (;;) {
    git_config_entry* entry = nullptr;  // owned by the iterator
    int code = git_config_next(&entry, entries->get());
    if (code == GIT_ITEROVER) break;
    if (code != 0 || entry->name == nullptr) return std::nullopt;
    std::string_view name = entry->name;
    if (!counts_by(name)) continue;
    digest.add(name);
    digest.add(entry->value ? std::string_view(entry->value) : std::string_view("\n(none)\n"));
    if (name == "core.attributesfile" && entry->value) attributes_file = entry->value;
  }

  std::vector<fs::path> files = {location.git_directory / "info" / "attributes",
                                 location.common_directory / "info" / "attributes",
                                 "/etc/gitattributes"};
  if (attributes_file) {
    std::optional<fs::path> user = expanded_home(*attributes_file);
    if (!user) return std::nullopt;
    files.push_back(*user);
  } else if (std::optional<fs::path> user = libgit2::user_git_attributes_path()) {
    files.push_back(*user);
  }
  for (const fs::path& file : files)
    if (!add_file(digest, file)) return std::nullopt;

  // Git reads a folder's attributes from the index where the working tree lacks the file.
  Result<libgit2::Index> index =
      libgit2::acquire<libgit2::Index>(git_repository_index, repository->get());
  if (!index) return std::nullopt;
  const std::size_t count = git_index_entrycount(index->get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_index_entry* entry = git_index_get_byindex(index->get(), i);
    if (libgit2::last_path_component(entry->path) != ".gitattributes") continue;
    digest.add(entry->path);
    char id[GIT_OID_HEXSZ + 1] = {};
    git_oid_tostr(id, sizeof id, &entry->id);
    digest.add(id);
  }
  return digest.finish();
}

}  // namespace vellumark
