#pragma once

// The two files of the command contract, read and checked: the argument types
// (src/records/argument_types.tsv) and the command table (src/commands/command_table.tsv).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::contract_generator {

// The kinds an argument or a record member may have, as the files spell them.
enum class Kind {
  String,           // string
  OptionalString,   // string?
  Boolean,          // bool
  OptionalBoolean,  // bool?
  U64,              // u64
  OptionalU64,      // u64?
  U32,              // u32
  OptionalU32,      // u32?
  Usize,            // usize
  OptionalUsize,    // usize?
  U16,              // u16
  OptionalPath,     // path?
  Strings,          // strings
  Paths,            // paths
  Bytes,            // bytes
  Json,             // json
  OptionalJson,     // json?
  Map,              // map
  Enum,             // enum:Name
  OptionalEnum,     // enum?:Name
  Record,           // record:Name
  OptionalRecord,   // record?:Name
  Records,          // records:Name
};

bool is_optional(Kind kind);
bool names_enum(Kind kind);
bool names_record(Kind kind);
// Kinds whose values are checked against a text rule (strings, lists of them, bytes, maps).
bool follows_text_rule(Kind kind);

struct Argument {
  std::string key;  // camelCase, as the JSON has it
  Kind kind = Kind::String;
  std::string type_name;  // the Name of enum and record kinds
};

struct TextRule {
  std::string name;
  std::uint64_t max_bytes = 0;
  bool nul_allowed = false;
  bool line_breaks_allowed = true;
  std::vector<std::string> keys;  // "key" or "command.key"
};

struct EnumType {
  std::string name;
  std::vector<std::string> variants;
};

struct RecordType {
  std::string name;
  std::vector<Argument> members;
  // How many leading members the array form holds; those after it are read only by key from
  // the object form (written after a "|" in the file).
  std::size_t array_length = 0;
};

struct ArgumentTypes {
  std::vector<TextRule> rules;  // "plain" first
  std::vector<EnumType> enums;
  std::vector<RecordType> records;

  const EnumType* find_enum(std::string_view name) const;
  const RecordType* find_record(std::string_view name) const;
  // The rule a key follows in a command ("" for a record member).
  const TextRule& rule_for(std::string_view command, std::string_view key) const;
};

struct CommandRow {
  std::string name;
  int subsystem = 0;
  bool synchronous = false;
  // Changes a repository: the interface runs such calls one after another per `path`.
  bool queued_per_repository = false;
  std::vector<Argument> arguments;  // in the order the command reads them
};

// A failure names the file and the line: "command_table.tsv:12: ...".
std::expected<ArgumentTypes, std::string> read_argument_types(std::string_view file_name,
                                                              std::string_view text);
std::expected<std::vector<CommandRow>, std::string> read_command_table(std::string_view file_name,
                                                                       std::string_view text,
                                                                       const ArgumentTypes& types);

// "query_commit_details" -> "QueryCommitDetails"; "filePath" -> "file_path";
// "ignoreChanges" -> "IgnoreChanges".
std::string pascal_case_of_snake(std::string_view snake);
std::string snake_case_of_camel(std::string_view camel);
std::string pascal_case_of_camel(std::string_view camel);

}  // namespace vellumark::contract_generator
