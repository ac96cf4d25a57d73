/*
 * Turns one parsed JSON page of branches, tags or deployment environments into plain records. Both
 * readers share one helper for an element's name and stop at the first bad element, so a caller
 * gets the whole page or one error text.
 */
#include "hosting/workflows/workflow_listing_pages.h"

#include <fmt/format.h>

#include "hosting/gh_json_fields.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark::hosting {
namespace {

// An absent name and a name that is not a string give the same error; `label` only says which kind
// of element failed.
GhResult<std::string> name_of(const Json& element, std::string_view label) {
  if (const Json* name = find_member(element, "name"); name != nullptr && name->is_string()) {
    return name->get<std::string>();
  }
  return std::unexpected(fmt::format("GitHub {} was missing name.", label));
}

}  // namespace

GhResult<std::vector<WorkflowDispatchReference>> read_reference_page(const Json& page,
                                                                     std::string_view collection) {
  if (!page.is_array()) {
    return std::unexpected(fmt::format("GitHub {} response was not a list.", collection));
  }
  // Any value other than exactly "branches" yields tags.
  const auto kind =
      collection == "branches" ? WorkflowReferenceKind::Branch : WorkflowReferenceKind::Tag;
  std::vector<WorkflowDispatchReference> references;
  for (const Json& element : page) {
    auto name = name_of(element, "workflow reference");
    if (!name) return std::unexpected(std::move(name.error()));
    // The length counts bytes, not characters: 255 bytes pass and 256 fail.
    if (name->empty() || name->size() > 255 || text::has_control_character(*name)) {
      return std::unexpected(std::string("GitHub returned an invalid workflow reference name."));
    }
    references.push_back({std::move(*name), kind});
  }
  return references;
}

GhResult<EnvironmentPage> read_environment_page(const Json& page) {
  EnvironmentPage out;
  const Json* total = find_member(page, "total_count");
  // Only a non-negative integer counts here, so -1 or 3.0 is reported as missing.
  if (total == nullptr || !total->is_number_unsigned()) {
    return std::unexpected(std::string("GitHub environment response was missing total_count."));
  }
  out.totalCount = total->get<std::uint64_t>();
  const Json* environments = find_member(page, "environments");
  if (environments == nullptr || !environments->is_array()) {
    return std::unexpected(std::string("GitHub environment response was missing environments."));
  }
  for (const Json& element : *environments) {
    auto name = name_of(element, "environment");
    if (!name) return std::unexpected(std::move(name.error()));
    // Trimming serves only this test: a name of nothing but spaces fails, while " prod " is stored
    // with its spaces. The limit is again 255 bytes.
    if (trim_unicode_space(*name).empty() || name->size() >= 256 ||
        text::has_control_character(*name)) {
      return std::unexpected(std::string("GitHub returned an invalid environment name."));
    }
    out.names.push_back(std::move(*name));
  }
  return out;
}

}  // namespace vellumark::hosting
