#pragma once

#include <cstdint>
#include <string>

#include "records/record_fields.h"

namespace vellumark {

// A commit made: the id of HEAD afterwards and what git and the hooks printed.
struct CommitResult {
  std::uint32_t contract_version = 1;
  std::string commit;
  std::string output;
};

constexpr auto record_description(records::Tag<CommitResult>) {
  using R = CommitResult;
  return records::describe<R>(
      "CommitResult", records::field("contractVersion", &R::contract_version),
      records::field("commit", &R::commit), records::field("output", &R::output));
}

}  // namespace vellumark
