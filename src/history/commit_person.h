#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/record_fields.h"

namespace vellumark {

// Who made or committed a commit, and when (seconds since the epoch, git's own time).
struct CommitPerson {
  std::string name;
  std::string email;
  std::int64_t time = 0;
  bool operator==(const CommitPerson&) const = default;
};

// A person's fields written inline in a commit record under that record's keys.
constexpr auto commit_person_description(std::string_view name_key, std::string_view email_key,
                                         std::string_view time_key) {
  return records::describe<CommitPerson>("CommitPerson",
                                         records::field(name_key, &CommitPerson::name),
                                         records::field(email_key, &CommitPerson::email),
                                         records::field(time_key, &CommitPerson::time));
}

template <class Record>
constexpr auto author_fields(CommitPerson Record::*member) {
  return records::inline_fields(
      member, commit_person_description("authorName", "authorEmail", "authoredAt"));
}

template <class Record>
constexpr auto committer_fields(CommitPerson Record::*member) {
  return records::inline_fields(
      member, commit_person_description("committerName", "committerEmail", "committedAt"));
}

}  // namespace vellumark
