#include "hosting/workflows/workflow_listing_pages.h"

#include <fmt/format.h>

#include "hosting/workflows/github_json_members.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using Json = nlohmann::ordered_json;

std::expected<std::string, std::string> name_of(const Json& element, std::string_view label) {
  if (const Json* name = json_member(element, "name"); name != nullptr && name->is_string()) {
    return name->get<std::string>();
  }
  return std::unexpected(fmt::format("GitHub {} was missing name.", label));
}

}  // namespace

std::expected<std::vector<WorkflowDispatchReference>, std::string> read_reference_page(
    const Json& page, std::string_view collection) {
  if (!page.is_array()) {
    return std::unexpected(fmt::format("GitHub {} response was not a list.", collection));
  }
  const auto kind =
      collection == "branches" ? WorkflowReferenceKind::Branch : WorkflowReferenceKind::Tag;
  std::vector<WorkflowDispatchReference> references;
  for (const Json& element : page) {
    auto name = name_of(element, "workflow reference");
    if (!name) return std::unexpected(std::move(name.error()));
    if (name->empty() || name->size() > 255 || text::has_control_character(*name)) {
      return std::unexpected(std::string("GitHub returned an invalid workflow reference name."));
    }
    references.push_back({std::move(*name), kind});
  }
  return references;
}

std::expected<EnvironmentPage, std::string> read_environment_page(const Json& page) {
  EnvironmentPage out;
  auto total = json_non_negative_integer(json_member(page, "total_count"));
  if (!total) {
    return std::unexpected(std::string("GitHub environment response was missing total_count."));
  }
  out.total_count = *total;
  const Json* environments = json_member(page, "environments");
  if (environments == nullptr || !environments->is_array()) {
    return std::unexpected(std::string("GitHub environment response was missing environments."));
  }
  for (const Json& element : *environments) {
    auto name = name_of(element, "environment");
    if (!name) return std::unexpected(std::move(name.error()));
    if (trim_unicode_space(*name).empty() || name->size() >= 256 ||
        text::has_control_character(*name)) {
      return std::unexpected(std::string("GitHub returned an invalid environment name."));
    }
    out.names.push_back(std::move(*name));
  }
  return out;
}

}  // namespace vellumark
