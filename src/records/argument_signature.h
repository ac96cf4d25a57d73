#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/argument_enums.h"
#include "records/argument_reader.h"

namespace vellumark::records {

// The kinds spelled in the command table.
enum class ArgumentKind {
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
  OptionalJson,     // json? (missing or null: absent)
  Map,              // map
  Enum,             // enum:Name
  OptionalEnum,     // enum?:Name
  Record,           // record:Name
  OptionalRecord,   // record?:Name
  Records,          // records:Name
};

struct ArgumentSpec {
  std::string key;
  ArgumentKind kind = ArgumentKind::String;
  std::string type_name;                      // the Name of enum, record and records kinds
  const EnumSpec* enum_spec = nullptr;        // enum kinds
  std::optional<std::size_t> record_members;  // record kinds whose member count is known
};

struct ArgumentSignature {
  std::vector<ArgumentSpec> arguments;  // in the order the command reads them
};

// "key:kind,key:kind" (blanks around items are ignored), or "-" for a command without
// arguments.
std::expected<ArgumentSignature, std::string> parse_argument_signature(std::string_view text);

// Reads every argument of the signature in order; the first failure is the command's answer.
// Records are checked for their shape only: an object, or an array of their member count.
std::expected<void, std::string> validate_arguments(const ArgumentSignature& signature,
                                                    const ArgumentReader& reader);

}  // namespace vellumark::records
