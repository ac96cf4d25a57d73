/*
 * Turns repository state into JSON text by driving a JsonWriter key by key. The write_ functions
 * add one value to a writer they are given, so they can be nested, while the encode_ functions
 * create a writer, write a whole document and finish it. finish consumes the writer and returns
 * either the text or an error, so problems met while writing surface there. Snapshots and recent
 * lists go through shared functions and look the same in each document that contains them.
 */
#include "repository/repository_records.h"

#include <type_traits>
#include "records/versioned_result.h"

namespace vellumark {
namespace {

// Writes the head variant as one object in which "kind" tells the reader what else to expect: a
// branch has name and commit, a detached head has only commit, an unborn one has only name.
void write_head(records::JsonWriter& writer, const RepositoryHead& head) {
  writer.begin_object();
  std::visit(
      [&writer](const auto& variant) {
        using Variant = std::decay_t<decltype(variant)>;
        writer.key("kind");
        // The choice must be made at compile time, since the alternatives have different members
        // and an ordinary if would not compile for those lacking name or commit.
        if constexpr (std::is_same_v<Variant, BranchHead>) {
          writer.string("branch");
          writer.key("name");
          writer.string(variant.name);
          writer.key("commit");
          // The commit is optional for a branch, unlike for a detached head, where it is written
          // as a plain string.
          writer.optional_string(variant.commit);
        } else if constexpr (std::is_same_v<Variant, DetachedHead>) {
          writer.string("detached");
          writer.key("commit");
          writer.string(variant.commit);
        } else {
          // This branch takes whatever alternative is left. A new one that has a name member would
          // compile and be written as "unborn", so give it a case of its own above.
          writer.string("unborn");
          writer.key("name");
          writer.string(variant.name);
        }
      },
      head);
  writer.end_object();
}

// Defined further down in a second unnamed namespace block; within one source file both blocks are
// the same namespace, so this declares that function.
void write_recent_repositories(records::JsonWriter& writer,
                               const std::vector<RecentRepository>& entries);

}  // namespace

// Starts a versioned result and adds the repository but writes no closing end_object, so the
// caller can append its own keys and must close the object itself.
void begin_repository_result(records::JsonWriter& writer, std::uint64_t contract_version,
                             std::uint64_t generation, const RepositorySnapshot& repository) {
  records::begin_versioned_result(writer, contract_version, generation);
  writer.key("repository");
  write_repository_snapshot(writer, repository);
}

// Writes a bare value without a key. The caller must have written the key already or be inside an
// array, as with openRepositories.
void write_repository_snapshot(records::JsonWriter& writer, const RepositorySnapshot& snapshot) {
  writer.begin_object();
  writer.key("name");
  writer.string(snapshot.name);
  writer.key("path");
  // Paths go through path or optional_path, not string, because a filesystem path may hold bytes
  // that are not valid UTF-8.
  writer.path(snapshot.path);
  writer.key("worktreePath");
  writer.optional_path(snapshot.worktree_path);
  writer.key("gitDirectory");
  writer.path(snapshot.git_directory);
  writer.key("gitCommonDirectory");
  writer.path(snapshot.git_common_directory);
  writer.key("head");
  write_head(writer, snapshot.head);
  writer.key("branches");
  writer.u64(snapshot.branches);
  writer.key("tags");
  writer.u64(snapshot.tags);
  writer.key("isBare");
  writer.boolean(snapshot.is_bare);
  writer.key("repositoryState");
  writer.string(repository_state_text(snapshot.repository_state));
  writer.key("remotes");
  writer.begin_array();
  // The array is opened and closed outside the loop, so a repository without remotes gives [] and
  // not a missing key.
  for (const RepositoryRemote& remote : snapshot.remotes) {
    writer.begin_object();
    writer.key("name");
    writer.string(remote.name);
    writer.key("fetchUrl");
    writer.optional_string(remote.fetch_url);
    writer.key("pushUrl");
    writer.optional_string(remote.push_url);
    writer.end_object();
  }
  writer.end_array();
  writer.end_object();
}

std::expected<std::string, std::string> encode_repository_snapshot(
    const RepositorySnapshot& snapshot) {
  records::JsonWriter writer;
  write_repository_snapshot(writer, snapshot);
  // finish is called on an rvalue, so the writer gives up its contents and must not be used again.
  return std::move(writer).finish();
}

namespace {

void write_recent_repositories(records::JsonWriter& writer,
                               const std::vector<RecentRepository>& entries) {
  writer.begin_array();
  for (const RecentRepository& entry : entries) {
    writer.begin_object();
    writer.key("path");
    writer.path(entry.path);
    writer.key("name");
    writer.string(entry.name);
    writer.key("available");
    writer.boolean(entry.available);
    writer.key("repository");
    // The key is already written at this point, so an entry without a snapshot needs an explicit
    // null; leaving the value out would break the JSON.
    if (entry.repository) {
      write_repository_snapshot(writer, *entry.repository);
    } else {
      writer.null();
    }
    writer.end_object();
  }
  writer.end_array();
}

}  // namespace

std::expected<std::string, std::string> encode_opened_repository_state(
    const OpenedRepositoryState& state) {
  records::JsonWriter writer;
  writer.begin_object();
  writer.key("contractVersion");
  // The version is a literal in each document function here, whereas begin_repository_result takes
  // it from its caller.
  writer.u64(1);
  writer.key("currentRepository");
  write_repository_snapshot(writer, state.current_repository);
  writer.key("recentRepositories");
  write_recent_repositories(writer, state.recent_repositories);
  writer.end_object();
  return std::move(writer).finish();
}

std::expected<std::string, std::string> encode_repository_bootstrap_state(
    const RepositoryBootstrapState& state) {
  records::JsonWriter writer;
  writer.begin_object();
  writer.key("contractVersion");
  writer.u64(1);
  writer.key("currentRepository");
  // No current repository is a normal state for this document and is written as null, in contrast
  // to the opened state, where the snapshot is always present.
  if (state.current_repository) {
    write_repository_snapshot(writer, *state.current_repository);
  } else {
    writer.null();
  }
  writer.key("openRepositories");
  // array_of is handed the snapshot function and applies it to the elements, which works because
  // that function writes a value without a key.
  writer.array_of(state.open_repositories, write_repository_snapshot);
  writer.key("recentRepositories");
  write_recent_repositories(writer, state.recent_repositories);
  writer.end_object();
  return std::move(writer).finish();
}

std::expected<std::string, std::string> encode_repository_action_result(
    const RepositoryActionResult& result) {
  records::JsonWriter writer;
  writer.begin_object();
  writer.key("contractVersion");
  writer.u64(1);
  writer.key("repository");
  write_repository_snapshot(writer, result.repository);
  writer.key("output");
  // Holds the output text that came with the action, next to the snapshot read after it.
  writer.string(result.output);
  writer.end_object();
  return std::move(writer).finish();
}

// The document is a top-level array, so unlike the object forms above it has no contractVersion.
std::expected<std::string, std::string> encode_recent_repositories(
    const std::vector<RecentRepository>& entries) {
  records::JsonWriter writer;
  write_recent_repositories(writer, entries);
  return std::move(writer).finish();
}

std::expected<std::string, std::string> encode_read_backend_status(
    const ReadBackendStatus& status) {
  records::JsonWriter writer;
  writer.begin_object();
  writer.key("libraryAvailable");
  writer.boolean(status.library_available);
  writer.key("forceGitCli");
  writer.boolean(status.force_git_cli);
  writer.key("backend");
  // The enum is written by name, so reordering its values does not change the JSON.
  writer.string(read_backend_name(status.backend));
  writer.key("environmentOverride");
  writer.boolean(status.environment_override);
  writer.key("customGitOverride");
  writer.boolean(status.custom_git_override);
  writer.end_object();
  return std::move(writer).finish();
}

}  // namespace vellumark
