// Reads arbitrary bytes as the filter box's query over references, then tests it against a
// small listing (branches, remote branches and tags with and without upstreams).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "reference_filter/reference_filter.h"
#include "text/utf8.h"

namespace {

using namespace vellumark;

ReferenceEntry reference(ReferenceKind kind, std::string full_name, std::string display_name,
                         std::optional<std::string> upstream = std::nullopt) {
  ReferenceEntry entry;
  entry.kind = kind;
  entry.full_name = std::move(full_name);
  entry.display_name = std::move(display_name);
  entry.upstream = std::move(upstream);
  entry.local = kind != ReferenceKind::remote;
  return entry;
}

const std::vector<ReferenceEntry>& listing() {
  static const std::vector<ReferenceEntry> references = [] {
    std::vector<ReferenceEntry> made = {
        reference(ReferenceKind::branch, "refs/heads/main", "main", "origin/main"),
        reference(ReferenceKind::branch, "refs/heads/Feature/ÉTÉ", "Feature/ÉTÉ"),
        reference(ReferenceKind::remote, "refs/remotes/origin/main", "origin/main"),
        reference(ReferenceKind::remote, "refs/remotes/Upstream/ΣΑΣ", "Upstream/ΣΑΣ"),
        reference(ReferenceKind::tag, "refs/tags/v0.1", "v0.1"),
    };
    made.back().remote_names = {"origin"};
    return made;
  }();
  return references;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::input_text(data, size);
  ParsedReferenceFilter filter = parse_reference_filter(text);
  fuzz::check(filter.matchers.size() == filter.terms.size());
  fuzz::check(text::is_valid_utf8(lowercase_reference_text(text)));

  static const ReferenceFilterIndex index = index_references_for_filter(listing());
  for (const ReferenceEntry& entry : listing()) {
    const ReferenceLocationFacts& facts = reference_location_facts(&index, entry);
    (void)reference_matches_filter(filter, entry.kind, entry.display_name, facts);
    (void)reference_filter_matches(filter, entry.kind, entry.display_name, facts);
    (void)reference_location_allowed(filter, facts);
  }
  return 0;
}
