#pragma once

// Records read from GitHub's answers, described once like their JSON form (record_fields.h):
// the description's name is the record's label in the messages and its fields, in reading
// order, pair GitHub's key with the member and say how the value is taken:
//
//   constexpr auto gh_reading(records::Tag<HostingWorkflow>) {
//     return records::describe<HostingWorkflow>("workflow", gh_required("id", &W::id), ...);
//   }
//
//   gh_required: a number, a string or a boolean that must be there, else
//                "GitHub {label} was missing {key}."
//   gh_lenient:  an optional one; absent or of another type, none
//   gh_nullable: an optional text; absent or null, none; another type fails with
//                "GitHub returned an unexpected {label} {key}."
//
// The first member that fails fails the record. A record whose reading checks values by hand
// between its members names each run of plain members as a description of its own and reads it
// with read_gh_members(object, record, description) where the run stands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_json_fields.h"
#include "hosting/gh_runners.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

template <class Record, class Member>
struct GhRequiredField {
  std::string_view key;
  Member Record::*member;
};
template <class Record, class Member>
struct GhLenientField {
  std::string_view key;
  std::optional<Member> Record::*member;
};
template <class Record>
struct GhNullableField {
  std::string_view key;
  std::optional<std::string> Record::*member;
};

template <class Record, class Member>
constexpr GhRequiredField<Record, Member> gh_required(std::string_view key,
                                                      Member Record::*member) {
  return {key, member};
}
template <class Record, class Member>
constexpr GhLenientField<Record, Member> gh_lenient(std::string_view key,
                                                    std::optional<Member> Record::*member) {
  return {key, member};
}
template <class Record>
constexpr GhNullableField<Record> gh_nullable(std::string_view key,
                                              std::optional<std::string> Record::*member) {
  return {key, member};
}

template <class T>
concept GhReadRecord = requires {
  gh_reading(records::Tag<T>{});
};

template <class Object, class Record, class Member>
GhResult<void> read_gh_field(const Json& object, std::string_view label, Object& record,
                             const GhRequiredField<Record, Member>& f) {
  if constexpr (std::is_same_v<Member, std::uint64_t>) {
    record.*f.member = VM_TRY(require_u64_field(object, f.key, label));
  } else if constexpr (std::is_same_v<Member, bool>) {
    const Json* member = find_member(object, f.key);
    if (member == nullptr || !member->is_boolean()) {
      return std::unexpected(fmt::format("GitHub {} was missing {}.", label, f.key));
    }
    record.*f.member = member->get<bool>();
  } else {
    static_assert(std::is_same_v<Member, std::string>,
                  "a required GitHub member is a number, text or boolean");
    record.*f.member = VM_TRY(require_string_field(object, f.key, label));
  }
  return {};
}

template <class Object, class Record, class Member>
GhResult<void> read_gh_field(const Json& object, std::string_view, Object& record,
                             const GhLenientField<Record, Member>& f) {
  if constexpr (std::is_same_v<Member, std::uint64_t>) {
    const Json* member = find_member(object, f.key);
    record.*f.member = member != nullptr && member->is_number_unsigned()
                           ? std::optional<std::uint64_t>(member->get<std::uint64_t>())
                           : std::nullopt;
  } else {
    static_assert(std::is_same_v<Member, std::string>,
                  "a lenient GitHub member is a number or text");
    record.*f.member = optional_string_field(object, f.key);
  }
  return {};
}

template <class Object, class Record>
GhResult<void> read_gh_field(const Json& object, std::string_view label, Object& record,
                             const GhNullableField<Record>& f) {
  const Json* value = find_member(object, f.key);
  if (value == nullptr || value->is_null()) {
    record.*f.member = std::nullopt;
  } else if (value->is_string()) {
    record.*f.member = value->get<std::string>();
  } else {
    return std::unexpected(fmt::format("GitHub returned an unexpected {} {}.", label, f.key));
  }
  return {};
}

// The members of `description` into `record`, read in order.
template <class Record, class... Fields>
GhResult<void> read_gh_members(const Json& object, Record& record,
                               const records::RecordDescription<Record, Fields...>& description) {
  GhResult<void> read;
  std::apply(
      [&](const auto&... fields) {
        (void)((read = read_gh_field(object, description.name, record, fields), read.has_value()) &&
               ...);
      },
      description.fields);
  return read;
}

// The described members of `record`, read in order; a record read partly by hand reads the
// rest so.
template <GhReadRecord Record>
GhResult<void> read_gh_members(const Json& object, Record& record) {
  return read_gh_members(object, record, gh_reading(records::Tag<Record>{}));
}

template <GhReadRecord Record>
GhResult<Record> read_gh_record(const Json& object) {
  Record record{};
  VM_TRY(read_gh_members(object, record));
  return record;
}

}  // namespace vellumark::hosting
