/*
 * Translates between the page's JSON and the updater's types. Malformed headers give an error
 * text, while a malformed rid gives just nullopt and leaves the answer to the caller.
 */
#include "platform/update/page_calls.h"

namespace vellumark::platform::update {

using Json = nlohmann::json;

std::expected<RequestHeaders, std::string> check_call_headers(const Json& args) {
  RequestHeaders headers;
  // Arguments that are not an object count as having no headers, not as an error.
  auto member = args.is_object() ? args.find("headers") : args.end();
  if (member == args.end() || member->is_null()) return headers;
  auto refused = [] {
    return std::unexpected(
        std::string("The update check's headers must be a list of [name, value] pairs."));
  };
  if (!member->is_array()) return refused();
  for (const Json& pair : *member) {
    // One bad pair refuses the whole list, so a check is not made with part of its headers.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return refused();
    }
    headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return headers;
}

Json found_update_answer(const FoundUpdate& update, std::uint64_t rid) {
  return {{"rid", rid},
          {"currentVersion", update.current_version},
          {"version", update.version},
          {"date", update.date},
          {"body", update.notes ? Json(*update.notes) : Json(nullptr)}};
}

std::optional<std::uint64_t> call_rid(const Json& args) {
  if (!args.is_object()) return std::nullopt;
  auto rid = args.find("rid");
  // A rid of -1, 1.0 or "1" is refused here, so the conversion below cannot wrap or round.
  if (rid == args.end() || !rid->is_number_unsigned()) return std::nullopt;
  return rid->get<std::uint64_t>();
}

}  // namespace vellumark::platform::update
