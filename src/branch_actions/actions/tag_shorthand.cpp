/*
 * Turns an input such as "v~next" into a concrete tag name. The input is split around its marker
 * into a prefix and a suffix, the highest version among the matching tags merged into the target
 * becomes the base, and the commit messages after that tag decide which part is raised. Messages
 * are scanned as git prints them, so a long history is not held in memory and the scan can end
 * early. The result passes git's name check before it is returned.
 */
#include "branch_actions/actions/tag_shorthand.h"

#include <charconv>
#include <vector>

#include <fmt/format.h>

#include "branch_actions/actions/tags.h"
#include "branch_actions/branch_helpers.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_tag.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

constexpr char kMessageEnd = '\x1e';

// An unsigned 64-bit decimal: digits, one leading "+" allowed, no overflow.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  // Just one sign is taken off: "+5" gives 5, while "++5" fails the digit test below. Leading
  // zeros pass, so "007" gives 7.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value beyond 64 bits, such as 18446744073709551616, ends here as no number.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty parts are kept and there is at least one part: "1..3" gives "1", "" and "3", and empty
// text gives one empty part. The views point into the caller's text.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Compares part by part: two numbers by value, a number below a text, two texts by bytes. If all
// shared parts are equal, the shorter list ranks lower. So "rc.2" is below "rc.10", "1" is below
// "rc", and "rc" is below "rc.1".
int compare_pre_releases(std::string_view a, std::string_view b) {
  std::vector<std::string_view> left = split_dots(a);
  std::vector<std::string_view> right = split_dots(b);
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    auto x = parse_number(left[i]);
    auto y = parse_number(right[i]);
    if (x && y) {
      if (*x != *y) return *x < *y ? -1 : 1;
    } else if (x || y) {
      return x ? -1 : 1;
    } else if (int order = left[i].compare(right[i]); order != 0) {
      return order < 0 ? -1 : 1;
    }
  }
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}

// A prefix such as "app/" ties the tags to the commit scope "app". A lone "/" would leave an empty
// scope name, hence the size test.
bool scope_rule_active(const TagShorthandTemplate& shorthand) {
  return shorthand.prefix.size() > 1 && shorthand.prefix.ends_with('/');
}

// Messages of `commit_messages_run` as they stream in, the running maximum kept; declines more
// once a major bump is found, since nothing can rank above it.
class BumpScanner {
 public:
  explicit BumpScanner(const TagShorthandTemplate& shorthand) : shorthand_(shorthand) {}
  // A chunk may end in the middle of a message, so the unfinished rest waits in pending_. With
  // "fea" in one chunk and "t: x" plus the separator in the next, the message is judged once, as
  // "feat: x". False asks the sender to stop.
  bool take(std::string_view bytes) {
    for (std::size_t end; (end = bytes.find(kMessageEnd)) != std::string_view::npos;) {
      pending_.append(bytes.substr(0, end));
      bytes.remove_prefix(end + 1);
      if (!finish_message()) return false;
    }
    pending_.append(bytes);
    return true;
  }
  // The piece after the last separator counts too.
  VersionBump finish() {
    if (!pending_.empty() && bump_ != VersionBump::Major) finish_message();
    return bump_;
  }
  bool major() const { return bump_ == VersionBump::Major; }

 private:
  bool finish_message() {
    // std::max depends on the enum being declared in rising order: Patch, Minor, Major. The trim
    // matters because a line break left in front of a message would make its first line empty and
    // hide its type.
    bump_ = std::max(bump_, message_bump(trim_unicode_space(pending_), shorthand_));
    pending_.clear();
    return bump_ != VersionBump::Major;
  }
  // Held by reference, so the template must outlive the scanner.
  const TagShorthandTemplate& shorthand_;
  std::string pending_;
  VersionBump bump_ = VersionBump::Patch;
};

Result<std::optional<VersionedTag>> find_last_version_tag(const std::filesystem::path& repository,
                                                          const std::string& commit,
                                                          const TagShorthandTemplate& shorthand) {
  GitOutput listed = VM_TRY(run_git_checked(merged_tags_run(repository, commit)));
  std::optional<VersionedTag> best;
  for (std::string_view line : output_lines(listed.stdout_bytes)) {
    auto tag = parse_versioned_tag_name(shorthand, line);
    // On equal versions the tag listed later wins, as with "v1.2.3" and "v01.2.3", which both
    // parse to 1.2.3.
    if (tag && (!best || compare_versions(tag->version, best->version) >= 0)) best = std::move(tag);
  }
  return best;
}

Result<VersionBump> determine_version_bump(const std::filesystem::path& repository,
                                           const std::optional<VersionedTag>& last,
                                           const std::string& commit,
                                           const TagShorthandTemplate& shorthand) {
  // With a last tag the range holds what the target has and the tag lacks; without one it is the
  // target's whole history. The full ref name keeps a branch of the same name from being taken for
  // the tag.
  std::vector<std::string> range = {last ? "refs/tags/" + last->name + ".." + commit : commit};
  GitRun run = commit_messages_run(repository, range);
  BumpScanner scanner(shorthand);
  GitStdoutSink sink;
  sink.take = [&](std::string_view bytes) { return scanner.take(bytes); };
  run.stdout_sink = &sink;
  GitOutput output = VM_TRY(run_git(run));
  // A scan stopped at a major bump has its answer; git's exit says nothing then.
  if (scanner.major()) return VersionBump::Major;
  if (!output.succeeded()) return std::unexpected(git_failure(output));
  return scanner.finish();
}

}  // namespace

// The order of the markers counts before their position: "v~+x~next" is split at "~next", giving
// the prefix "v~+x" and an empty suffix.
std::optional<TagShorthandTemplate> split_tag_shorthand(std::string_view input) {
  for (std::string_view marker :
       {std::string_view("~next"), std::string_view("~+"), std::string_view("\xcb\x9c+")}) {
    std::size_t at = input.find(marker);
    if (at != std::string_view::npos) {
      return TagShorthandTemplate{std::string(input.substr(0, at)),
                                  std::string(input.substr(at + marker.size()))};
    }
  }
  return std::nullopt;
}

std::optional<VersionedTag> parse_versioned_tag_name(const TagShorthandTemplate& shorthand,
                                                     std::string_view name) {
  name = trim_unicode_space(name);
  // The length test keeps prefix and suffix from sharing characters: with prefix "v1" and suffix
  // "1", the name "v1" passes both other tests, and the length computed below would wrap around.
  if (name.size() < shorthand.prefix.size() + shorthand.suffix.size() ||
      !name.starts_with(shorthand.prefix) || !name.ends_with(shorthand.suffix)) {
    return std::nullopt;
  }
  std::string_view version = name.substr(
      shorthand.prefix.size(), name.size() - shorthand.prefix.size() - shorthand.suffix.size());
  VersionedTag tag{std::string(name), {}};
  // The first dash starts the pre-release, so "1.2.3-rc-1" yields "rc-1". A dash with nothing
  // after it is refused.
  if (std::size_t dash = version.find('-'); dash != std::string_view::npos) {
    if (dash + 1 == version.size()) return std::nullopt;
    tag.version.pre_release = std::string(version.substr(dash + 1));
    version = version.substr(0, dash);
  }
  std::vector<std::string_view> parts = split_dots(version);
  if (parts.size() != 3) return std::nullopt;
  auto major = parse_number(parts[0]);
  auto minor = parse_number(parts[1]);
  auto patch = parse_number(parts[2]);
  if (!major || !minor || !patch) return std::nullopt;
  tag.version.major = *major;
  tag.version.minor = *minor;
  tag.version.patch = *patch;
  return tag;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  for (auto [x, y] :
       {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  // At least one side is a full release here. Two full releases are equal, otherwise the one with
  // a pre-release ranks lower: 1.0.0-rc.1 is below 1.0.0.
  if (!a.pre_release || !b.pre_release) {
    if (a.pre_release == b.pre_release) return 0;
    return a.pre_release ? -1 : 1;
  }
  return compare_pre_releases(*a.pre_release, *b.pre_release);
}

// Reads the first line as "type(scope)!: text". With the prefix "app/", "feat(app): x" and "feat:
// x" give Minor, "feat(api): x" gives Patch and "fix(app)!: x" gives Major.
VersionBump message_bump(std::string_view message, const TagShorthandTemplate& shorthand) {
  if (message.empty()) return VersionBump::Patch;
  // Tested on the whole message before any scope is read, so this text means Major even for a
  // commit of another scope.
  if (message.find("BREAKING CHANGE:") != std::string_view::npos) return VersionBump::Major;
  std::string_view first = message.substr(0, message.find('\n'));
  if (first.ends_with('\r')) first.remove_suffix(1);
  std::size_t colon = first.find(':');
  if (colon == std::string_view::npos) return VersionBump::Patch;
  std::string_view header = trim_unicode_space(first.substr(0, colon));
  bool breaking = header.ends_with('!');
  while (header.ends_with('!')) header.remove_suffix(1);
  std::string_view type = header;
  std::optional<std::string_view> scope;
  if (std::size_t open = header.find('('); open != std::string_view::npos) {
    // An unclosed scope such as "feat(" or text after the closing bracket makes the header
    // malformed, which counts as Patch even with a "!".
    if (header.size() < open + 2 || !header.ends_with(')')) return VersionBump::Patch;
    type = header.substr(0, open);
    scope = header.substr(open + 1, header.size() - open - 2);
  }
  const bool scoped = scope_rule_active(shorthand);
  // With an empty prefix the subtraction wraps to the largest size and substr returns empty text;
  // the name is not used then, since scoped is false.
  const std::string_view scope_name =
      std::string_view(shorthand.prefix).substr(0, shorthand.prefix.size() - 1);
  // A commit without a scope is not counted as foreign, so it can still raise the version.
  const bool other_scope = scoped && scope && *scope != scope_name;
  if (breaking && !other_scope) return VersionBump::Major;
  if (type == "feat") return other_scope ? VersionBump::Patch : VersionBump::Minor;
  return VersionBump::Patch;
}

// A pre-release base ignores the bump and moves on its last part alone: "rc.4" becomes "rc.5", "7"
// becomes "8" and "beta" becomes "beta.1". For a full release the lower parts restart at zero, so
// 1.4.2 with Minor gives 1.5.0.
SemanticVersion next_tag_version(const SemanticVersion& base, VersionBump bump) {
  SemanticVersion next = base;
  if (base.pre_release) {
    const std::string& pre = *base.pre_release;
    std::size_t dot = pre.rfind('.');
    std::string_view last =
        dot == std::string::npos ? std::string_view(pre) : std::string_view(pre).substr(dot + 1);
    if (auto number = parse_number(last)) {
      // The largest value stays as it is instead of wrapping to 0.
      std::uint64_t value = *number == UINT64_MAX ? *number : *number + 1;
      next.pre_release = (dot == std::string::npos ? std::string() : pre.substr(0, dot + 1)) +
                         std::to_string(value);
    } else {
      next.pre_release = pre + ".1";
    }
    return next;
  }
  switch (bump) {
    case VersionBump::Patch:
      ++next.patch;
      break;
    case VersionBump::Minor:
      ++next.minor;
      next.patch = 0;
      break;
    case VersionBump::Major:
      ++next.major;
      next.minor = 0;
      next.patch = 0;
      break;
  }
  return next;
}

std::string format_tag_version(const SemanticVersion& version) {
  std::string core = fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
  if (!version.pre_release) return core;
  return fmt::format("{}-{}", core, *version.pre_release);
}

Result<TagShorthandResolution> resolve_tag_shorthand_work(const std::filesystem::path& path,
                                                          const std::string& input,
                                                          const std::string& target) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  const std::filesystem::path repository = snapshot.path;
  std::string commit = VM_TRY(branch_actions::resolve_commit_oid(repository, target));
  auto shorthand = split_tag_shorthand(input);
  // Input without a marker comes back unchanged, though the target has had to resolve to a commit
  // by then.
  if (!shorthand) return TagShorthandResolution{input, input, false};
  auto last = VM_TRY(find_last_version_tag(repository, commit, *shorthand));
  VersionBump bump = VM_TRY(determine_version_bump(repository, last, commit, *shorthand));
  // Without a matching tag the count starts at 0.0.0, so the first version is 0.0.1, 0.1.0 or
  // 1.0.0.
  SemanticVersion base = last ? last->version : SemanticVersion{};
  std::string resolved =
      shorthand->prefix + format_tag_version(next_tag_version(base, bump)) + shorthand->suffix;
  VM_TRY(check_tag_name(repository, resolved));
  return TagShorthandResolution{input, resolved, true};
}

}  // namespace vellumark
