// Reads arbitrary bytes as the reference listing's "git for-each-ref" output (remote, branch and
// tag formats, fields split by U+001F) and as a "git rev-list --count" answer, then sorts the
// references read as the listing does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "fuzz_input.h"
#include "references/reference_git_reader.h"
#include "references/reference_listing.h"

namespace {

using namespace vellumark;

// Two remotes know a tag "v1.0" (one with its metadata), as the remote-tag cache would say.
const RemoteTagsMap& remote_tags() {
  static const RemoteTagsMap tags = [] {
    constexpr std::string_view kTarget = "0123456789abcdef0123456789abcdef01234567";
    RemoteTagRecord bare;
    bare.remote = "upstream";
    bare.target = kTarget;
    RemoteTagRecord described = bare;
    described.remote = "origin";
    described.date = 1700000000;
    described.author_name = "A U Thor";
    described.author_email = "author@example.com";
    return RemoteTagsMap{{"v1.0", {bare, described}}};
  }();
  return tags;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::input_text(data, size);
  std::size_t lines = fuzz::count_byte(text, '\n') + 1;
  std::vector<ReferenceEntry> all;

  if (auto remotes = parse_remote_reference_records(text)) {
    fuzz::check(remotes->size() <= lines);
    all.insert(all.end(), remotes->begin(), remotes->end());
  }
  std::unordered_map<std::string, std::string> upstream_targets;
  if (auto branches = parse_local_branch_records(text, upstream_targets)) {
    fuzz::check(branches->size() <= lines && upstream_targets.size() <= branches->size());
    all.insert(all.end(), branches->begin(), branches->end());
  }
  if (auto tags = parse_tag_reference_records(text, remote_tags())) {
    fuzz::check(tags->size() <= lines);
    all.insert(all.end(), tags->begin(), tags->end());
  }
  std::size_t count = all.size();
  sort_references_for_listing(all);
  fuzz::check(all.size() == count);

  (void)parse_reference_count(text);
  return 0;
}
