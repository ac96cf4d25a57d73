#pragma once

#include <string_view>
#include <vector>

namespace vellumark::records {

// An enum read from arguments: its name and its variant names in declaration order. A decoded
// enum is the index of its variant. The enums of the command contract are generated from
// src/records/argument_types.tsv (records/argument_types.h).
struct EnumSpec {
  std::string_view name;
  std::vector<std::string_view> variants;
};

}  // namespace vellumark::records
