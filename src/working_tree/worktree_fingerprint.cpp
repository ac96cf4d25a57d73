/*
 * Hashes git's status records, and the working-tree content behind them, into one hex string that
 * is compared for equality. Records are taken in the order git prints them; those the scope
 * rejects are skipped, and each one left feeds its fields and then its file into a single running
 * digest. When no record is taken, the result is that of an untouched digest, which is also what
 * clean_worktree_fingerprint returns.
 */
#include "working_tree/worktree_fingerprint.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_status.h"

namespace vellumark {
namespace {

constexpr std::size_t kDigestBytes = 32;

class Digest {
 public:
  Digest() { crypto_generichash_init(&state_, nullptr, 0, kDigestBytes); }
  void bytes(std::string_view text) {
    crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(text.data()),
                              text.size());
  }
  // Length first, so that no two sequences of fields read alike.
  void field(std::string_view text) {
    // "ab" goes in as "2:ab", so the fields "ab", "c" (2:ab1:c) differ from "a", "bc" (1:a2:bc).
    bytes(std::to_string(text.size()) + ":");
    bytes(text);
  }
  // Finalizing ends the running state, so this is called once, after the last field.
  std::string hex() {
    std::array<unsigned char, kDigestBytes> sum{};
    crypto_generichash_final(&state_, sum.data(), sum.size());
    // One character more than the 64 hex digits, for the NUL that sodium_bin2hex writes; the
    // returned string leaves it out.
    std::array<char, kDigestBytes * 2 + 1> text{};
    sodium_bin2hex(text.data(), text.size(), sum.data(), sum.size());
    return std::string(text.data(), kDigestBytes * 2);
  }

 private:
  crypto_generichash_state state_{};
};

// What the working tree holds at the path, read without following a link at it.
void take_file(Digest& digest, const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) {
    digest.field("missing");
    return;
  }
  if (S_ISLNK(info.st_mode)) {
    std::array<char, 4096> target{};
    ssize_t size = ::readlink(file.c_str(), target.data(), target.size());
    digest.field("link");
    digest.field(std::string_view(target.data(), size < 0 ? 0 : static_cast<std::size_t>(size)));
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    digest.field(S_ISDIR(info.st_mode) ? "folder" : "other");
    return;
  }
  digest.field((info.st_mode & S_IXUSR) ? "executable" : "file");
  // If a link has taken the file's place since the lstat, O_NOFOLLOW makes the open fail and the
  // branch below handles it.
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Size and modification time stand in for content that cannot be read.
    digest.field("unreadable:" + std::to_string(info.st_size) + ":" +
                 std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec));
    return;
  }
  std::array<char, 65536> buffer{};
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    digest.bytes(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  ::close(fd);
  digest.field("end");
}

}  // namespace

std::string clean_worktree_fingerprint() { return Digest().hex(); }

Result<std::string> worktree_fingerprint(const RepositorySnapshot& snapshot,
                                         const FingerprintScope& scope) {
  const std::filesystem::path worktree(snapshot.worktree_path.value_or(snapshot.path));
  GitOutput output = VM_TRY(run_git_checked(status_run(snapshot.path, StatusFormat::V2)));
  std::vector<StatusRecord> records = VM_TRY(parse_status_v2(output.stdout_bytes));
  Digest digest;
  for (const StatusRecord& record : records) {
    if (record.kind == StatusRecord::Kind::Ignored) continue;
    // A record with two paths counts when either one is in scope.
    bool in_scope =
        !scope || scope(record.path) || (record.original_path && scope(*record.original_path));
    if (!in_scope) continue;
    digest.field(record.xy);
    digest.field(record.submodule);
    digest.field(record.path);
    digest.field(record.original_path.value_or(""));
    digest.field(record.head_object);
    digest.field(record.index_object);
    // Editing an already modified file again leaves its status fields as they were; only the
    // content shows the second edit.
    take_file(digest, worktree / record.path);
  }
  return digest.hex();
}

}  // namespace vellumark
