#pragma once

// The fields git log prints for a history record, built from a commit's parts where they can
// be shown to be what git would print: a message whose first line is its whole subject, valid
// UTF-8 throughout, no encoding of its own. Anything else is left to git, with the reason.

#include <expected>
#include <string>
#include <string_view>

namespace vellumark {

// The seven NUL-ended fields of `history_records_run` for the commit object's bytes (as
// "git cat-file" prints them), or why git must print them.
std::expected<std::string, std::string_view> history_fields_of_commit_object(
    std::string_view id, std::string_view object);

}  // namespace vellumark
