/*
 * Keeps the named declarations that type_of() gathers while it walks records and enums: a name is
 * reserved with empty text, filled once its body is complete, and printed in reservation order.
 */
#include "records/typescript_types.h"

#include <algorithm>

namespace vellumark::records {

bool TypeScriptTypes::reserve(std::string_view name, std::type_index type) {
  auto found = std::find_if(declared_.begin(), declared_.end(),
                            [&](const Declaration& d) { return d.name == name; });
  if (found == declared_.end()) {
    // Entered before its text exists, so a record that refers to itself finds its name taken and
    // the recursion ends.
    declared_.push_back({std::string(name), type, {}});
    return true;
  }
  if (found->type != type && conflict_.empty()) {
    conflict_ = "two records are named " + std::string(name);
  }
  return false;
}

void TypeScriptTypes::fill(std::string_view name, std::string text) {
  for (Declaration& declaration : declared_) {
    if (declaration.name == name) {
      declaration.text = std::move(text);
      return;
    }
  }
}

std::string TypeScriptTypes::declarations() const {
  std::string out;
  for (const Declaration& declaration : declared_) {
    if (!out.empty()) out += '\n';
    out += declaration.text;
  }
  return out;
}

}  // namespace vellumark::records
