/*
 * Refuses ids, modes, references and inputs that break the limits held here, and builds the
 * dispatch body. A failed check comes back as a fixed message that doesn't repeat the offending
 * value. Inputs are measured one by one and then again as part of the finished body, both times
 * through the same compact serializer, so the sizes checked are those of the text that is sent.
 */
#include "hosting/workflows/workflow_command_checks.h"

#include <algorithm>

#include "text/utf8.h"

namespace vellumark::hosting {
namespace {

using OrderedJson = nlohmann::ordered_json;

// GitHub refuses longer dispatch texts; both the request and each value are held to it.
constexpr std::size_t kLongestDispatchText = 65'535;
// Full reference names: "refs/heads/" or "refs/tags/" and a name of up to 255 bytes.
constexpr std::size_t kLongestReference = 266;
constexpr std::size_t kMostInputs = 25;
constexpr std::size_t kLongestInputName = 100;

std::string compact(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

bool input_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool valid_input(const std::string& name, const OrderedJson& value) {
  if (name.empty() || name.size() > kLongestInputName ||
      !std::ranges::all_of(name, input_name_byte)) {
    return false;
  }
  // Null, arrays and objects are refused here.
  if (!value.is_boolean() && !value.is_number() && !value.is_string()) return false;
  // Quotes and escapes count too: a string of 65,533 plain ASCII letters becomes 65,535 bytes and
  // passes, while one more letter fails.
  return compact(value).size() <= kLongestDispatchText;
}

}  // namespace

GhResult<void> check_workflow_id(std::uint64_t workflow_id) {
  if (workflow_id == 0) return std::unexpected(std::string("Unsupported workflow ID."));
  return {};
}

GhResult<WorkflowRerunMode> workflow_rerun_mode(std::string_view mode) {
  if (mode == "all") return WorkflowRerunMode{"rerun", "gh_workflow_rerun"};
  if (mode == "failed") return WorkflowRerunMode{"rerun-failed-jobs", "gh_workflow_rerun_failed"};
  return std::unexpected(std::string("Unsupported workflow rerun mode."));
}

// Short names are accepted: "main" passes here, while `check_workflow_reference` refuses it for
// lacking a full prefix.
GhResult<void> check_dispatch_reference(std::string_view reference) {
  if (reference.empty() || reference.size() > kLongestReference || reference.front() == '-' ||
      text::has_control_character(reference)) {
    return std::unexpected(std::string("Choose a valid branch or tag."));
  }
  return {};
}

GhResult<void> check_workflow_reference(const std::optional<std::string>& reference) {
  if (!reference) return {};
  std::string_view name = *reference;
  bool full = false;
  for (std::string_view prefix :
       {std::string_view("refs/heads/"), std::string_view("refs/tags/")}) {
    if (name.starts_with(prefix)) {
      name.remove_prefix(prefix.size());
      full = true;
      break;
    }
  }
  // The dash and emptiness tests look at the name after the prefix, so "refs/heads/" alone and
  // "refs/heads/-x" both fail. The length test covers the whole reference: the 11 bytes of
  // "refs/heads/" leave 255 for the name.
  if (!full || name.empty() || reference->size() > kLongestReference || name.front() == '-' ||
      text::has_control_character(*reference)) {
    return std::unexpected(std::string("Choose a valid branch or tag for workflow inputs."));
  }
  return {};
}

GhResult<void> check_dispatch_inputs(const OrderedJson& inputs) {
  auto invalid = [] {
    return std::unexpected(std::string("Workflow inputs are invalid or exceed GitHub's limits."));
  };
  // The object test has to come first, because `size` also answers for arrays and scalars.
  if (!inputs.is_object() || inputs.size() > kMostInputs) return invalid();
  // In the object's own order; the first bad input ends the check.
  for (const auto& input : inputs.items()) {
    if (!valid_input(input.key(), input.value())) return invalid();
  }
  return {};
}

GhResult<std::string> dispatch_request_body(std::string_view reference, const OrderedJson& inputs) {
  OrderedJson request = OrderedJson::object();
  request["ref"] = std::string(reference);
  request["inputs"] = inputs;
  std::string body = compact(request);
  // Inputs that pass one by one can still be too long together: two values of 40,000 bytes each
  // pass `check_dispatch_inputs`, but their body is over 80,000 bytes and is refused.
  if (body.size() > kLongestDispatchText) {
    return std::unexpected(std::string("Workflow inputs exceed GitHub's size limit."));
  }
  return body;
}

}  // namespace vellumark::hosting
