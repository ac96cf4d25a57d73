#pragma once

#include <string>
#include <string_view>

namespace vellumark {

// The metadata record git would print for a commit object, built from the object's own text:
// the same fourteen fields, the three signature fields empty, subject and body split the way
// git splits them (the first paragraph, its lines joined by blanks, is the subject).
std::string commit_object_metadata_record(std::string_view id, std::string_view short_id,
                                          std::string_view object);

}  // namespace vellumark
