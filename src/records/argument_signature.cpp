/*
 * Reads a short text that lists a command's arguments, such as "path:string, mode:enum:ResetMode",
 * and checks a payload against it. parse_argument_signature() splits the text and resolves kinds,
 * enums and record sizes once; validate_arguments() then walks the resulting specs and calls the
 * matching ArgumentReader method for each. The values read are thrown away, since just success or
 * the first failure's message is passed on. Mistakes in the signature text come out of parsing,
 * those in the arguments out of validation.
 */
#include "records/argument_signature.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "records/argument_records.h"

namespace vellumark::records {
namespace {

struct KindSpelling {
  std::string_view spelling;
  ArgumentKind kind;
};

// Spellings are matched whole, so "u16?" and "path" are unknown kinds although "u16" and "path?"
// exist. A new kind needs a row here and a case in validate_one().
constexpr std::array<KindSpelling, 23> kSpellings = {{
    {"string", ArgumentKind::String},
    {"string?", ArgumentKind::OptionalString},
    {"bool", ArgumentKind::Boolean},
    {"bool?", ArgumentKind::OptionalBoolean},
    {"u64", ArgumentKind::U64},
    {"u64?", ArgumentKind::OptionalU64},
    {"u32", ArgumentKind::U32},
    {"u32?", ArgumentKind::OptionalU32},
    {"usize", ArgumentKind::Usize},
    {"usize?", ArgumentKind::OptionalUsize},
    {"u16", ArgumentKind::U16},
    {"path?", ArgumentKind::OptionalPath},
    {"strings", ArgumentKind::Strings},
    {"paths", ArgumentKind::Paths},
    {"bytes", ArgumentKind::Bytes},
    {"json", ArgumentKind::Json},
    {"json?", ArgumentKind::OptionalJson},
    {"map", ArgumentKind::Map},
    {"enum", ArgumentKind::Enum},
    {"enum?", ArgumentKind::OptionalEnum},
    {"record", ArgumentKind::Record},
    {"record?", ArgumentKind::OptionalRecord},
    {"records", ArgumentKind::Records},
}};

bool is_enum(ArgumentKind kind) {
  return kind == ArgumentKind::Enum || kind == ArgumentKind::OptionalEnum;
}
bool is_record(ArgumentKind kind) {
  return kind == ArgumentKind::Record || kind == ArgumentKind::OptionalRecord ||
         kind == ArgumentKind::Records;
}

// Strips spaces and tabs from both ends; with the first and last kept characters at 2 and 5 the
// length is 5 - 2 + 1 = 4. Text of blanks alone becomes empty.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Splits key:kind or key:kind:type at the first two colons. Blanks inside the item are kept, so
// "path: string" fails with the unknown kind ` string`.
std::expected<ArgumentSpec, std::string> parse_item(std::string_view item) {
  std::size_t colon = item.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    return std::unexpected(fmt::format("argument `{}` is not key:kind", item));
  }
  ArgumentSpec spec;
  spec.key = std::string(item.substr(0, colon));
  std::string_view kind_text = item.substr(colon + 1);
  std::string_view type_name;
  if (std::size_t name_colon = kind_text.find(':'); name_colon != std::string_view::npos) {
    type_name = kind_text.substr(name_colon + 1);
    kind_text = kind_text.substr(0, name_colon);
  }
  auto spelling = std::find_if(kSpellings.begin(), kSpellings.end(),
                               [&](const KindSpelling& s) { return s.spelling == kind_text; });
  if (spelling == kSpellings.end()) {
    return std::unexpected(
        fmt::format("argument `{}` has the unknown kind `{}`", spec.key, item.substr(colon + 1)));
  }
  spec.kind = spelling->kind;
  bool named = is_enum(spec.kind) || is_record(spec.kind);
  // True in both bad cases: "mode:enum" needs a type and has none, "id:u64:Foo" has a type its
  // kind does not take.
  if (named == type_name.empty()) {
    std::string_view problem = named ? "needs a type name" : "takes no type name";
    return std::unexpected(fmt::format("argument `{}` {}: `{}`", spec.key, problem, item));
  }
  spec.type_name = std::string(type_name);
  if (is_enum(spec.kind)) {
    spec.enum_spec = find_argument_enum(type_name);
    if (spec.enum_spec == nullptr) {
      return std::unexpected(
          fmt::format("argument `{}` names the unknown enum `{}`", spec.key, type_name));
    }
  }
  // An unlisted record is accepted here; its count stays empty, and the length of its array form
  // is then not checked.
  if (is_record(spec.kind)) spec.record_members = argument_record_member_count(type_name);
  return spec;
}

// A record whose members are not known here: an object, or an array of its member count.
auto record_shape_check(const ArgumentSpec& spec) {
  // The check holds `spec` by reference, so it has to be used while the spec lives, as
  // validate_one() does. For StackPushBranch, which has 3 members, an array of 2 gives "invalid
  // length 2, expected struct StackPushBranch with 3 elements".
  return [&spec](const JsonNode& node) -> Decoded<bool> {
    auto shape = check_record_value(node, spec.type_name, {}, false);
    if (!shape) return std::unexpected(std::move(shape.error()));
    if (!node.value->is_array() || !spec.record_members) return true;
    std::size_t members = *spec.record_members;
    std::size_t given = node.value->size();
    if (given < members) {
      return std::unexpected(fmt::format("invalid length {}, expected struct {} with {} {}", given,
                                         spec.type_name, members,
                                         members == 1 ? "element" : "elements"));
    }
    auto length = check_record_length(node, members);
    if (!length) return std::unexpected(std::move(length.error()));
    return true;
  };
}

// Drops the value and keeps the failure, so that readers of different types share one return type.
template <class T>
std::expected<void, std::string> outcome(const std::expected<T, std::string>& read) {
  if (!read) return std::unexpected(read.error());
  return {};
}

// The kind picks the reader. No text rule is passed, so texts are checked here against the default
// kAnyText alone.
std::expected<void, std::string> validate_one(const ArgumentSpec& spec,
                                              const ArgumentReader& reader) {
  const std::string& key = spec.key;
  switch (spec.kind) {
    case ArgumentKind::String:
      return outcome(reader.string(key));
    case ArgumentKind::OptionalString:
      return outcome(reader.optional_string(key));
    case ArgumentKind::Boolean:
      return outcome(reader.boolean(key));
    case ArgumentKind::OptionalBoolean:
      return outcome(reader.optional_boolean(key));
    case ArgumentKind::U64:
      return outcome(reader.u64(key));
    case ArgumentKind::OptionalU64:
      return outcome(reader.optional_u64(key));
    case ArgumentKind::U32:
      return outcome(reader.u32(key));
    case ArgumentKind::OptionalU32:
      return outcome(reader.optional_u32(key));
    case ArgumentKind::Usize:
      return outcome(reader.usize(key));
    case ArgumentKind::OptionalUsize:
      return outcome(reader.optional_usize(key));
    case ArgumentKind::U16:
      return outcome(reader.u16(key));
    case ArgumentKind::OptionalPath:
      return outcome(reader.optional_path(key));
    case ArgumentKind::Strings:
      return outcome(reader.string_list(key));
    case ArgumentKind::Paths:
      return outcome(reader.path_list(key));
    case ArgumentKind::Bytes:
      return outcome(reader.bytes(key));
    case ArgumentKind::Json:
      return outcome(reader.json_value(key));
    case ArgumentKind::OptionalJson:
      return outcome(reader.optional_json_value(key));
    case ArgumentKind::Map:
      return outcome(reader.json_map(key));
    case ArgumentKind::Enum:
      return outcome(reader.enumeration(key, *spec.enum_spec));
    case ArgumentKind::OptionalEnum:
      return outcome(reader.optional_enumeration(key, *spec.enum_spec));
    case ArgumentKind::Record:
      return outcome(reader.value(key, record_shape_check(spec)));
    case ArgumentKind::OptionalRecord:
      return outcome(reader.optional_value(key, record_shape_check(spec)));
    case ArgumentKind::Records:
      return outcome(reader.value(key, [&spec](const JsonNode& node) {
        return decode_list(node, record_shape_check(spec));
      }));
  }
  return {};
}

}  // namespace

std::expected<ArgumentSignature, std::string> parse_argument_signature(std::string_view text) {
  ArgumentSignature signature;
  text = trimmed(text);
  // "-" is how a command without arguments is written, so an empty text can be treated as a
  // mistake.
  if (text == "-") return signature;
  if (text.empty()) return std::unexpected(std::string("empty argument signature (use -)"));
  while (true) {
    // Without a comma the whole rest is the last item, since substr() cuts npos down to the end. A
    // trailing comma leaves an empty item, which parse_item() refuses.
    std::size_t comma = text.find(',');
    std::string_view item = trimmed(text.substr(0, comma));
    auto spec = parse_item(item);
    if (!spec) return std::unexpected(std::move(spec.error()));
    // Keys alone are compared, so "a:u64,a:string" is refused too. The search comes before the new
    // spec joins the list, or it would find itself.
    bool repeated =
        std::any_of(signature.arguments.begin(), signature.arguments.end(),
                    [&](const ArgumentSpec& earlier) { return earlier.key == spec->key; });
    if (repeated) return std::unexpected(fmt::format("argument `{}` is listed twice", spec->key));
    signature.arguments.push_back(std::move(*spec));
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
  }
  return signature;
}

std::expected<void, std::string> validate_arguments(const ArgumentSignature& signature,
                                                    const ArgumentReader& reader) {
  // Stops at the first failure, in signature order. Keys in the payload that the signature does
  // not list are not looked at.
  for (const ArgumentSpec& spec : signature.arguments) {
    auto read = validate_one(spec, reader);
    if (!read) return read;
  }
  return {};
}

}  // namespace vellumark::records
