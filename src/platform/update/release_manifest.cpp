/*
 * Turns the update server's JSON text into a ReleaseManifest, or into one full sentence that says
 * why it was refused. The text passes a nesting check and then a parse whose callback looks for
 * repeated names; only after that are members read. Names are checked before values, both at the
 * top level and in a target, because the lookups that follow rely on the names being present. The
 * first problem ends the work, so a caller gets a complete manifest or none.
 */
#include "platform/update/release_manifest.h"
#include "text/json_nesting.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

namespace vellumark::platform::update {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kMaxSignatureBytes = 4096;
constexpr std::size_t kMaxUrlBytes = 4096;

std::unexpected<std::string> refused(std::string why) {
  return std::unexpected("The update server's release manifest is not valid: " + std::move(why) +
                         ".");
}

// A member list of exactly the names allowed, the required ones present.
std::optional<std::string> odd_members(const Json& object, const std::set<std::string>& required,
                                       const std::set<std::string>& optional,
                                       std::string_view where) {
  // Unknown names are looked for first, so a misspelt member is reported under its own spelling
  // and not as the missing one.
  for (const auto& [name, value] : object.items()) {
    if (!required.contains(name) && !optional.contains(name)) {
      return "unknown member \"" + name + "\" in " + std::string(where);
    }
  }
  for (const std::string& name : required) {
    if (!object.contains(name)) return "missing \"" + name + "\" in " + std::string(where);
  }
  return std::nullopt;
}

// Running past the end of the text counts as a mismatch, so callers may pass any position.
bool digits(std::string_view text, std::size_t at, std::size_t count) {
  for (std::size_t i = at; i < at + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// RFC 3339: "2026-12-01T10:00:00Z", with optional fraction and a "Z" or "+hh:mm" offset.
bool is_timestamp(std::string_view text) {
  // The shortest accepted form, "2026-12-01T10:00:00Z", has 20 characters, so the fixed positions
  // up to index 19 can be read without further checks.
  if (text.size() < 20 || !digits(text, 0, 4) || text[4] != '-' || !digits(text, 5, 2) ||
      text[7] != '-' || !digits(text, 8, 2) || (text[10] != 'T' && text[10] != 't') ||
      !digits(text, 11, 2) || text[13] != ':' || !digits(text, 14, 2) || text[16] != ':' ||
      !digits(text, 17, 2)) {
    return false;
  }
  std::size_t at = 19;
  if (text[at] == '.') {
    std::size_t start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    // A dot needs at least one digit after it: "10:00:00.Z" fails here.
    if (at == start) return false;
  }
  // For "2026-12-01T10:00:00.5+01:00" the fraction ends at index 21, which leaves the six
  // characters "+01:00".
  std::string_view zone = text.substr(at);
  if (zone == "Z" || zone == "z") return true;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2) &&
         zone[3] == ':' && digits(zone, 4, 2);
}

bool is_https_url(std::string_view url) {
  if (!url.starts_with("https://") || url.size() <= 8 || url.size() > kMaxUrlBytes) return false;
  for (unsigned char c : url) {
    // Spaces, control characters and bytes outside ASCII fail, so such characters must arrive
    // percent-encoded.
    if (c <= 0x20 || c >= 0x7f) return false;
  }
  return true;
}

}  // namespace

std::expected<ReleaseManifest, std::string> parse_release_manifest(std::string_view json_text) {
  // A name given twice would be read as its last value: refused, as the server meant something
  // else by one of them.
  std::vector<std::set<std::string>> open_objects;
  std::optional<std::string> repeated;
  // One set of names is kept per open object, innermost last. Two targets may therefore both have
  // a "url", while a second "version" in the same object fails to insert and is noted. Returning
  // true keeps every value, and the first repeated name is reported after the parse.
  Json::parser_callback_t note_names = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) open_objects.emplace_back();
    if (event == Json::parse_event_t::object_end && !open_objects.empty()) open_objects.pop_back();
    if (event == Json::parse_event_t::key && !open_objects.empty() &&
        !open_objects.back().insert(parsed.get<std::string>()).second && !repeated) {
      repeated = parsed.get<std::string>();
    }
    return true;
  };
  if (!text::json_nesting_within(json_text)) return refused("it is not JSON");
  // With exceptions turned off, broken JSON comes back as a discarded value, which must be tested
  // before anything else is read.
  Json root = Json::parse(json_text, note_names, false);
  if (root.is_discarded()) return refused("it is not JSON");
  if (repeated) return refused("the member \"" + *repeated + "\" is given twice");
  if (!root.is_object()) return refused("it is not a JSON object");
  if (auto odd = odd_members(root, {"version", "date", "targets"}, {"notes"}, "the manifest")) {
    return refused(*odd);
  }
  ReleaseManifest manifest;
  // odd_members has shown that the name exists; otherwise this lookup would add a null member to
  // root.
  const Json& version = root["version"];
  if (!version.is_string()) return refused("\"version\" is not a text");
  manifest.version = version.get<std::string>();
  auto parts = parse_semantic_version(manifest.version);
  if (!parts) return refused("\"version\" is not a semantic version");
  manifest.version_parts = *parts;

  const Json& date = root["date"];
  if (!date.is_string() || !is_timestamp(date.get<std::string>())) {
    return refused("\"date\" is not an RFC 3339 time");
  }
  manifest.date = date.get<std::string>();

  // An absent "notes" and a null one both leave manifest.notes empty.
  if (auto notes = root.find("notes"); notes != root.end() && !notes->is_null()) {
    if (!notes->is_string()) return refused("\"notes\" is neither a text nor null");
    manifest.notes = notes->get<std::string>();
  }

  const Json& targets = root["targets"];
  if (!targets.is_object() || targets.empty())
    return refused("\"targets\" is not a non-empty object");
  for (const auto& [target, entry] : targets.items()) {
    std::string where = "the target \"" + target + "\"";
    if (!entry.is_object()) return refused(where + " is not an object");
    // The entry is const, and looking up a missing name with [] in a const object is undefined, so
    // this check has to stay ahead of the lookups.
    if (auto odd = odd_members(entry, {"url", "signature"}, {}, where)) return refused(*odd);
    const Json& url = entry["url"];
    if (!url.is_string() || !is_https_url(url.get<std::string>())) {
      return refused("the address of " + where + " is not an https address");
    }
    const Json& signature = entry["signature"];
    if (!signature.is_string() || signature.get<std::string>().empty() ||
        signature.get<std::string>().size() > kMaxSignatureBytes) {
      return refused("the signature of " + where + " is not a signature text");
    }
    manifest.targets.emplace(target,
                             ReleaseDownload{url.get<std::string>(), signature.get<std::string>()});
  }
  return manifest;
}

}  // namespace vellumark::platform::update
