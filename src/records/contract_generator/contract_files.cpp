/*
 * Parses two tab-separated texts, the argument types and the command table, into checked
 * structures, and converts names between snake, camel and Pascal case. The types come first,
 * because the rows of the table are checked against them. Both readers walk their text through
 * for_each_line, split each line into fields and stop at the first failure, which a LineError
 * prefixes with the file name and line number. Each then makes a second check that needs
 * everything to be read: the type names inside records, and the keys that text rules tie to one
 * command.
 */
#include "records/contract_generator/contract_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

#include "errors/try.h"

namespace vellumark::contract_generator {
namespace {

struct KindSpelling {
  std::string_view spelling;
  Kind kind;
};

// The size is written out, so a new kind means raising it too. Too many entries fail to compile,
// but a size larger than the list would leave entries with an empty spelling that stand for the
// first kind, String.
constexpr std::array<KindSpelling, 23> kSpellings = {{
    {"string", Kind::String},
    {"string?", Kind::OptionalString},
    {"bool", Kind::Boolean},
    {"bool?", Kind::OptionalBoolean},
    {"u64", Kind::U64},
    {"u64?", Kind::OptionalU64},
    {"u32", Kind::U32},
    {"u32?", Kind::OptionalU32},
    {"usize", Kind::Usize},
    {"usize?", Kind::OptionalUsize},
    {"u16", Kind::U16},
    {"path?", Kind::OptionalPath},
    {"strings", Kind::Strings},
    {"paths", Kind::Paths},
    {"bytes", Kind::Bytes},
    {"json", Kind::Json},
    {"json?", Kind::OptionalJson},
    {"map", Kind::Map},
    {"enum", Kind::Enum},
    {"enum?", Kind::OptionalEnum},
    {"record", Kind::Record},
    {"record?", Kind::OptionalRecord},
    {"records", Kind::Records},
}};

// What a member of an argument record may be: the record reader knows these.
constexpr std::array<Kind, 10> kMemberKinds = {
    Kind::String,      Kind::OptionalString, Kind::Boolean,        Kind::U32,    Kind::U64,
    Kind::OptionalU64, Kind::Enum,           Kind::OptionalRecord, Kind::Record, Kind::Records};

// The shortest and longest command names the dispatcher compares.
constexpr std::size_t kShortestCommandName = 8;
// Both bounds are inclusive. The failure message in read_command_table repeats them as text, so
// change the two together.
constexpr std::size_t kLongestCommandName = 43;

// Keeps only a view of the file name, so it must not outlive the text it was given. Calling it
// yields an unexpected string, which converts to an expected of whatever value type, so one object
// serves helpers with different results.
class LineError {
 public:
  LineError(std::string_view file, std::size_t line) : file_(file), line_(line) {}
  std::unexpected<std::string> operator()(std::string_view message) const {
    return std::unexpected(std::string(file_) + ":" + std::to_string(line_) + ": " +
                           std::string(message));
  }

 private:
  std::string_view file_;
  std::size_t line_;
};

// Keeps empty parts: `a,,b` gives three parts and an empty text gives one empty part. The result
// therefore has at least one element, which is why callers index the first without a check. The
// parts are views into the given text.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text = text.substr(at + 1);
  }
}

// An empty text does not pass. The two name checks below rely on this when they call front()
// afterwards.
bool all_of(std::string_view text, std::string_view allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
// Holds the digits as well, so a key such as `line2` passes; the first character is tested
// separately.
constexpr std::string_view kLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool is_camel_key(std::string_view key) {
  return all_of(key, kLetters) && kLower.find(key.front()) != std::string_view::npos;
}
bool is_type_name(std::string_view name) {
  return all_of(name, kLetters) && name.front() >= 'A' && name.front() <= 'Z';
}

// The lines of a file that are neither blank nor comments, with their numbers.
template <class Visit>
std::expected<void, std::string> for_each_line(std::string_view text, Visit visit) {
  // Skipped lines are counted too, so a reported number matches the position in the file.
  std::size_t number = 0;
  for (std::string_view line : split(text, '\n')) {
    ++number;
    // Drops the carriage return of a CRLF ending before the blank test; otherwise a blank line
    // would reach visit, and the last field of every other line would end in a stray character.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    auto visited = visit(line, number);
    if (!visited) return visited;
  }
  return {};
}

// Splits at the first colon into key and kind, then splits the kind at its own first colon:
// `mode:enum?:SortOrder` gives the key `mode`, the spelling `enum?` and the type name `SortOrder`.
// Only the form of the type name is checked here; check_named_types looks it up later, since a
// record may name a type that has not been read yet.
std::expected<Argument, std::string> read_argument(std::string_view item, const LineError& fail) {
  std::size_t colon = item.find(':');
  if (colon == std::string_view::npos) {
    return fail("argument `" + std::string(item) + "` is not key:kind");
  }
  Argument argument;
  argument.key = std::string(item.substr(0, colon));
  if (!is_camel_key(argument.key)) {
    return fail("argument key `" + argument.key + "` is not a camelCase name");
  }
  std::string_view kind_text = item.substr(colon + 1);
  std::string_view type_name;
  if (std::size_t name_colon = kind_text.find(':'); name_colon != std::string_view::npos) {
    type_name = kind_text.substr(name_colon + 1);
    kind_text = kind_text.substr(0, name_colon);
  }
  auto spelling = std::find_if(kSpellings.begin(), kSpellings.end(),
                               [&](const KindSpelling& s) { return s.spelling == kind_text; });
  if (spelling == kSpellings.end()) {
    return fail("argument `" + argument.key + "` has the unknown kind `" +
                std::string(item.substr(colon + 1)) + "`");
  }
  argument.kind = spelling->kind;
  bool named = names_enum(argument.kind) || names_record(argument.kind);
  // Fails on a mismatch in either direction: `mode:enum` lacks its name, and `title:string:Name`
  // has one that the kind does not take.
  if (named != !type_name.empty()) {
    return fail("argument `" + argument.key + "` " +
                (named ? "needs a type name" : "takes no type name"));
  }
  if (named && !is_type_name(type_name)) {
    return fail("argument `" + argument.key + "` names `" + std::string(type_name) +
                "`, which is not a type name");
  }
  argument.type_name = std::string(type_name);
  return argument;
}

// "key:kind,key:kind" or "-".
std::expected<std::vector<Argument>, std::string> read_arguments(std::string_view text,
                                                                 const LineError& fail) {
  std::vector<Argument> arguments;
  // The dash must be the whole text. Inside a list it is an ordinary item and fails for want of a
  // colon, as does the empty item left by a trailing comma. Blanks are not trimmed, so `a:bool,
  // b:bool` fails on the key ` b`.
  if (text == "-") return arguments;
  if (text.empty()) return fail("no arguments given (write - for none)");
  for (std::string_view item : split(text, ',')) {
    auto argument = read_argument(item, fail);
    if (!argument) return std::unexpected(argument.error());
    bool repeated = std::any_of(arguments.begin(), arguments.end(), [&](const Argument& earlier) {
      return earlier.key == argument->key;
    });
    if (repeated) return fail("argument `" + argument->key + "` is listed twice");
    arguments.push_back(std::move(*argument));
  }
  return arguments;
}

// Needs every type to be in `types` already, so it runs after the reading of the types is
// complete.
std::expected<void, std::string> check_named_types(const std::vector<Argument>& arguments,
                                                   const ArgumentTypes& types,
                                                   const LineError& fail) {
  for (const Argument& argument : arguments) {
    if (names_enum(argument.kind) && types.find_enum(argument.type_name) == nullptr) {
      return fail("argument `" + argument.key + "` names the unknown enum `" + argument.type_name +
                  "`");
    }
    if (names_record(argument.kind) && types.find_record(argument.type_name) == nullptr) {
      return fail("argument `" + argument.key + "` names the unknown record `" +
                  argument.type_name + "`");
    }
  }
  return {};
}

// The interface's queue keys a call by its `path` argument; a queued row without one would
// never wait its turn.
bool reads_path_string(const std::vector<Argument>& arguments) {
  return std::any_of(arguments.begin(), arguments.end(), [](const Argument& argument) {
    // Only the plain string kind counts. `path:string?` and `path:path?` do not, since either
    // could leave a call without a path.
    return argument.key == "path" && argument.kind == Kind::String;
  });
}

std::expected<std::uint64_t, std::string> read_count(std::string_view text, const LineError& fail) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts no sign, leading blank or base prefix here, and reports a value beyond 64
  // bits as an error. Comparing `end` catches trailing text: `12k` parses as 12 but stops before
  // the `k`.
  if (error != std::errc() || end != text.data() + text.size() || value == 0) {
    return fail("`" + std::string(text) + "` is not a positive number");
  }
  return value;
}

std::expected<bool, std::string> read_yes_no(std::string_view text, const LineError& fail) {
  if (text == "yes") return true;
  if (text == "no") return false;
  return fail("`" + std::string(text) + "` is neither yes nor no");
}

// Reads one line, told apart by its first field. `names` is shared by enums and records, so the
// two cannot use the same name, and `ruled_keys` spans all text rules, so a key as written follows
// at most one. Both sets belong to the caller and carry over from line to line.
std::expected<void, std::string> read_type_line(std::string_view line, const LineError& fail,
                                                ArgumentTypes& types, std::set<std::string>& names,
                                                std::set<std::string>& ruled_keys) {
  auto fields = split(line, '\t');
  std::string_view what = fields[0];
  if (what == "text") {
    if (fields.size() != 6) return fail("a text rule has six fields");
    TextRule rule;
    rule.name = std::string(fields[1]);
    rule.max_bytes = VM_TRY(read_count(fields[2], fail));
    rule.nul_allowed = VM_TRY(read_yes_no(fields[3], fail));
    rule.line_breaks_allowed = VM_TRY(read_yes_no(fields[4], fail));
    if (!all_of(rule.name, kLower)) return fail("rule name `" + rule.name + "` is not lower case");
    for (const TextRule& earlier : types.rules) {
      if (earlier.name == rule.name) return fail("text rule `" + rule.name + "` is listed twice");
    }
    // An empty list and the name `plain` must go together. A first rule called `plain` compares
    // true with true and passes; another name in first place compares true with false and fails.
    // rule_for depends on this order when it falls back to the front rule.
    if (types.rules.empty() != (rule.name == "plain")) {
      return fail("the first text rule is plain, the rule of every key not listed");
    }
    if (fields[5] != "-") {
      for (std::string_view key : split(fields[5], ',')) {
        // A key may be written as `command.key`. Only the part after the first dot is checked
        // here, so a second dot fails; whether the command has such a key is checked in
        // read_command_table.
        std::size_t dot = key.find('.');
        std::string_view bare = dot == std::string_view::npos ? key : key.substr(dot + 1);
        if (!is_camel_key(bare)) return fail("`" + std::string(key) + "` is not a key");
        // The set holds the key as written, so a bare `message` and a `command.message` may follow
        // different rules.
        if (!ruled_keys.insert(std::string(key)).second) {
          return fail("key `" + std::string(key) + "` follows two text rules");
        }
        rule.keys.emplace_back(key);
      }
    } else if (rule.name != "plain") {
      // A rule other than plain that lists no key could never be chosen by rule_for.
      return fail("text rule `" + rule.name + "` lists no key");
    }
    types.rules.push_back(std::move(rule));
    return {};
  }
  if (what != "enum" && what != "record") {
    return fail("a line is a text rule, an enum or a record, not `" + std::string(what) + "`");
  }
  if (fields.size() != 3) return fail(std::string(what) + " lines have three fields");
  std::string name(fields[1]);
  if (!is_type_name(name)) return fail("`" + name + "` is not a type name");
  if (!names.insert(name).second) return fail("type `" + name + "` is listed twice");
  if (what == "enum") {
    EnumType type{name, {}};
    // An empty field splits into one empty variant, which is_camel_key refuses, so an enum has at
    // least one variant.
    for (std::string_view variant : split(fields[2], ',')) {
      if (!is_camel_key(variant)) return fail("variant `" + std::string(variant) + "` is no name");
      if (std::find(type.variants.begin(), type.variants.end(), variant) != type.variants.end()) {
        return fail("variant `" + std::string(variant) + "` is listed twice");
      }
      type.variants.emplace_back(variant);
    }
    types.enums.push_back(std::move(type));
    return {};
  }
  auto forms = split(fields[2], '|');
  if (forms.size() > 2) return fail("record `" + name + "` has more than one |");
  RecordType record{name, VM_TRY(read_arguments(forms[0], fail)), 0};
  // Taken before the keyed members are appended, so it counts only those before the `|`:
  // `a:string,b:u32|c:u64?` ends with three members and a length of 2, and `-|c:u64?` with one
  // member and a length of 0.
  record.array_length = record.members.size();
  if (forms.size() == 2) {
    for (Argument& keyed : VM_TRY(read_arguments(forms[1], fail))) {
      // The array form has no place for these members, so a required one could not be filled from
      // an array.
      if (!is_optional(keyed.kind)) {
        return fail("member `" + keyed.key + "` of `" + name + "` after | must be optional");
      }
      // read_arguments finds repeats only within its own half; this finds a key that stands on
      // both sides of the `|`.
      bool repeated =
          std::any_of(record.members.begin(), record.members.end(),
                      [&](const Argument& earlier) { return earlier.key == keyed.key; });
      if (repeated) return fail("argument `" + keyed.key + "` is listed twice");
      record.members.push_back(std::move(keyed));
    }
  }
  if (record.members.empty()) return fail("record `" + name + "` has no members");
  // Covers both halves. Of the optional kinds, only `string?`, `u64?` and `record?` are member
  // kinds, so only these can follow a `|`.
  for (const Argument& member : record.members) {
    if (std::find(kMemberKinds.begin(), kMemberKinds.end(), member.kind) == kMemberKinds.end()) {
      return fail("member `" + member.key + "` of `" + name + "` has a kind records cannot hold");
    }
  }
  types.records.push_back(std::move(record));
  return {};
}

}  // namespace

// A kind added to the enum counts as required until it is listed here, because the default branch
// takes it.
bool is_optional(Kind kind) {
  switch (kind) {
    case Kind::OptionalString:
    case Kind::OptionalBoolean:
    case Kind::OptionalU64:
    case Kind::OptionalU32:
    case Kind::OptionalUsize:
    case Kind::OptionalPath:
    case Kind::OptionalJson:
    case Kind::OptionalEnum:
    case Kind::OptionalRecord:
      return true;
    default:
      return false;
  }
}

bool names_enum(Kind kind) { return kind == Kind::Enum || kind == Kind::OptionalEnum; }

bool names_record(Kind kind) {
  return kind == Kind::Record || kind == Kind::OptionalRecord || kind == Kind::Records;
}

bool follows_text_rule(Kind kind) {
  switch (kind) {
    case Kind::String:
    case Kind::OptionalString:
    case Kind::OptionalPath:
    case Kind::Strings:
    case Kind::Paths:
    case Kind::Bytes:
    case Kind::Map:
      return true;
    default:
      return false;
  }
}

// The result points into the vector, so adding an enum afterwards may invalidate it. The same
// holds for find_record and its records.
const EnumType* ArgumentTypes::find_enum(std::string_view name) const {
  auto found = std::find_if(enums.begin(), enums.end(),
                            [&](const EnumType& type) { return type.name == name; });
  return found == enums.end() ? nullptr : &*found;
}

const RecordType* ArgumentTypes::find_record(std::string_view name) const {
  auto found = std::find_if(records.begin(), records.end(),
                            [&](const RecordType& type) { return type.name == name; });
  return found == records.end() ? nullptr : &*found;
}

// Makes two passes so that a `command.key` entry wins over a bare `key` entry, whichever rule
// comes first in the file.
const TextRule& ArgumentTypes::rule_for(std::string_view command, std::string_view key) const {
  std::string qualified = std::string(command) + "." + std::string(key);
  for (const TextRule& rule : rules) {
    if (std::find(rule.keys.begin(), rule.keys.end(), qualified) != rule.keys.end()) return rule;
  }
  for (const TextRule& rule : rules) {
    if (std::find(rule.keys.begin(), rule.keys.end(), key) != rule.keys.end()) return rule;
  }
  // Needs at least one rule, since front() on an empty vector is undefined. read_argument_types
  // guarantees this by refusing a text without rules.
  return rules.front();
}

std::expected<ArgumentTypes, std::string> read_argument_types(std::string_view file_name,
                                                              std::string_view text) {
  ArgumentTypes types;
  std::set<std::string> names;
  std::set<std::string> ruled_keys;
  auto read = for_each_line(text, [&](std::string_view line, std::size_t number) {
    return read_type_line(line, LineError(file_name, number), types, names, ruled_keys);
  });
  if (!read) return std::unexpected(read.error());
  if (types.rules.empty()) return LineError(file_name, 1)("the plain text rule is missing");
  // Records may name types listed after them; each name must exist somewhere in the file.
  std::size_t number = 0;
  // Walks the same text again to recover line numbers, which RecordType does not keep. The counter
  // stays in step because read_type_line adds exactly one record for each such line or fails, and
  // for_each_line skips the same lines both times.
  auto checked = for_each_line(text, [&](std::string_view line, std::size_t line_number) {
    if (!line.starts_with("record\t")) return std::expected<void, std::string>();
    return check_named_types(types.records[number++].members, types,
                             LineError(file_name, line_number));
  });
  if (!checked) return std::unexpected(checked.error());
  return types;
}

std::expected<std::vector<CommandRow>, std::string> read_command_table(std::string_view file_name,
                                                                       std::string_view text,
                                                                       const ArgumentTypes& types) {
  std::vector<CommandRow> rows;
  std::set<std::string> names;
  // The lambda states its return type because its failures and the empty success value have
  // different types of their own.
  auto read = for_each_line(
      text, [&](std::string_view line, std::size_t number) -> std::expected<void, std::string> {
        LineError fail(file_name, number);
        auto fields = split(line, '\t');
        if (fields.size() != 5)
          return fail("a row has five fields: name, subsystem, mode, queue, arguments");
        CommandRow row;
        row.name = std::string(fields[0]);
        if (!all_of(row.name, "abcdefghijklmnopqrstuvwxyz0123456789_")) {
          return fail("`" + row.name + "` is not a snake_case name");
        }
        if (row.name.size() < kShortestCommandName || row.name.size() > kLongestCommandName) {
          return fail("`" + row.name + "` is not 8 to 43 bytes long");
        }
        if (!names.insert(row.name).second) return fail("`" + row.name + "` is listed twice");
        // read_count refuses 0, so subsystem numbers start at 1.
        row.subsystem = static_cast<int>(VM_TRY(read_count(fields[1], fail)));
        if (fields[2] != "sync" && fields[2] != "async") return fail("the mode is sync or async");
        row.synchronous = fields[2] == "sync";
        if (fields[3] != "repository" && fields[3] != "-") {
          return fail("the queue is repository or -");
        }
        row.queued_per_repository = fields[3] == "repository";
        row.arguments = VM_TRY(read_arguments(fields[4], fail));
        VM_TRY(check_named_types(row.arguments, types, fail));
        if (row.queued_per_repository && !reads_path_string(row.arguments)) {
          return fail("a command queued per repository reads `path` as a string");
        }
        rows.push_back(std::move(row));
        return {};
      });
  if (!read) return std::unexpected(read.error());
  // A rule that names one command's key must name a key that command has.
  for (const TextRule& rule : types.rules) {
    for (const std::string& key : rule.keys) {
      std::size_t dot = key.find('.');
      // A bare key is tied to no command, so it passes without being looked up.
      if (dot == std::string::npos) continue;
      std::string_view command = std::string_view(key).substr(0, dot);
      std::string_view bare = std::string_view(key).substr(dot + 1);
      bool known = std::any_of(rows.begin(), rows.end(), [&](const CommandRow& row) {
        return row.name == command &&
               std::any_of(row.arguments.begin(), row.arguments.end(),
                           [&](const Argument& argument) { return argument.key == bare; });
      });
      if (!known) {
        // TextRule keeps no line number, so this failure gives the table's file name and the rule
        // instead of a line.
        return std::unexpected(std::string(file_name) + ": the text rule `" + rule.name +
                               "` names `" + key + "`, which no command has");
      }
    }
  }
  return rows;
}

// An underscore is dropped and asks for a capital next. A digit in that place is copied unchanged
// and uses up the request: `sha_2x` gives `Sha2x`.
std::string pascal_case_of_snake(std::string_view snake) {
  std::string out;
  bool upper = true;
  for (char c : snake) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return out;
}

// Every capital gets its own underscore, so a run of them is split: `fileURL` gives `file_u_r_l`.
// Digits stay attached to what precedes them. A leading capital would give a leading underscore,
// but is_camel_key keeps such names out of the argument keys.
std::string snake_case_of_camel(std::string_view camel) {
  std::string out;
  for (char c : camel) {
    if (c >= 'A' && c <= 'Z') {
      out += '_';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

// Changes only the first character, and only if it is a lower-case ASCII letter; an empty name
// comes back empty.
std::string pascal_case_of_camel(std::string_view camel) {
  std::string out(camel);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

}  // namespace vellumark::contract_generator
