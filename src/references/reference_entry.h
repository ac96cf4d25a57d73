#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

// Written by name ("branch", "remote", "tag"); the order is the sort order of a commit's labels.
enum class ReferenceKind { branch, remote, tag };

constexpr std::string_view reference_kind_name(ReferenceKind kind) {
  switch (kind) {
    case ReferenceKind::branch:
      return "branch";
    case ReferenceKind::remote:
      return "remote";
    case ReferenceKind::tag:
      return "tag";
  }
  return "branch";
}

// One branch, remote-tracking branch or tag of the reference listing.
struct ReferenceEntry {
  std::string full_name;
  std::string display_name;
  ReferenceKind kind = ReferenceKind::branch;
  std::string target;
  std::optional<std::string> peeled_target;
  std::optional<std::string> upstream;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  bool local = true;
  std::vector<std::string> remote_names;
  std::optional<std::int64_t> tag_created_at;
  std::optional<std::string> tag_author_name;
  std::optional<std::string> tag_author_email;
  std::optional<std::int64_t> head_authored_at;
  std::optional<std::string> head_author_name;
  std::optional<std::string> head_author_email;
};

// The references as decorating commits takes them (see `read_decoration_references`).
struct DecorationReferences {
  std::vector<ReferenceEntry> references;  // in listing order
  // Full names of the tags whose peeled object was taken unread, from packed-refs: whoever shows
  // one confirms it (`shown_tag_peels_hold`).
  std::vector<std::string> unconfirmed_peels;
};

// A tag to confirm: its object's id, and the object it should name.
struct TagPeel {
  std::string name;  // full
  std::string target;
  std::string peeled;
};

}  // namespace vellumark
