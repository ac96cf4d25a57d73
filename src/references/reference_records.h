/*
 * Describes the listing's enums and records as constant data, from which one general encoder
 * produces their JSON. Each description is an overload chosen by the type inside its Tag argument,
 * and that argument carries no data. Enums pair a type name with a naming function and their
 * values; records pair each JSON key with a pointer to the member it stands for. Encoding starts
 * at the query result, whose lists hold the records described above it.
 */
#pragma once

// The JSON forms of the reference listing's records, each described once.

#include <expected>
#include <string>
#include <string_view>

#include "records/json_writer.h"
#include "records/record_fields.h"
#include "reference_filter/reference_filter.h"
#include "references/reference_entry.h"
#include "references/reference_listing.h"

namespace vellumark {

// The values are listed by hand, so a new ReferenceKind must be added here as well as to
// reference_kind_name. The return type is deduced, so the body must come before any use.
constexpr auto enum_description(records::Tag<ReferenceKind>) {
  using enum ReferenceKind;
  return records::describe_enum("ReferenceKind", reference_kind_name, branch, remote, tag);
}

// Two modes are told apart by one test, so any value other than regex is named "substring".
constexpr std::string_view reference_filter_mode_name(ReferenceFilterMode mode) {
  return mode == ReferenceFilterMode::regex ? "regex" : "substring";
}
constexpr auto enum_description(records::Tag<ReferenceFilterMode>) {
  using enum ReferenceFilterMode;
  return records::describe_enum("ReferenceFilterMode", reference_filter_mode_name, substring,
                                regex);
}

// The argument is ignored because "error" is the only level described; a second level would need a
// real choice here.
constexpr std::string_view reference_filter_level_name(ReferenceFilterDiagnosticLevel) {
  return "error";
}
constexpr auto enum_description(records::Tag<ReferenceFilterDiagnosticLevel>) {
  return records::describe_enum("ReferenceFilterDiagnosticLevel", reference_filter_level_name,
                                ReferenceFilterDiagnosticLevel::error);
}

constexpr auto record_description(records::Tag<ReferenceEntry>) {
  using E = ReferenceEntry;
  // The order of the fields is part of the description. Each key is tied to its member by pointer,
  // so renaming the C++ member leaves the JSON key as it is.
  return records::describe<E>(
      "ReferenceEntry", records::field("fullName", &E::full_name),
      records::field("displayName", &E::display_name), records::field("kind", &E::kind),
      records::field("target", &E::target), records::field("peeledTarget", &E::peeled_target),
      records::field("upstream", &E::upstream), records::field("ahead", &E::ahead),
      records::field("behind", &E::behind), records::field("local", &E::local),
      records::field("remoteNames", &E::remote_names),
      records::field("tagCreatedAt", &E::tag_created_at),
      records::field("tagAuthorName", &E::tag_author_name),
      records::field("tagAuthorEmail", &E::tag_author_email),
      records::field("headAuthoredAt", &E::head_authored_at),
      records::field("headAuthorName", &E::head_author_name),
      records::field("headAuthorEmail", &E::head_author_email));
}

// The "location" key is left out when the term has none.
constexpr auto record_description(records::Tag<ReferenceFilterTerm>) {
  using T = ReferenceFilterTerm;
  return records::describe<T>(
      "ReferenceFilterTerm", records::field("raw", &T::raw), records::field("negated", &T::negated),
      records::field("focused", &T::focused), records::field("selector", &T::selector),
      records::omitted_when_absent("location", &T::location),
      records::field("pattern", &T::pattern), records::field("mode", &T::mode));
}

constexpr auto record_description(records::Tag<ReferenceFilterDiagnostic>) {
  using D = ReferenceFilterDiagnostic;
  // Here the level is a field like the others, taken from the diagnostic itself rather than
  // written as a fixed text.
  return records::describe<D>("ReferenceFilterDiagnostic", records::field("level", &D::level),
                              records::field("token", &D::token),
                              records::field("message", &D::message));
}

constexpr auto record_description(records::Tag<ReferenceQueryResult>) {
  using R = ReferenceQueryResult;
  // The last three fields are lists of the records described above, so a key added to one of those
  // reaches this result without a change here.
  return records::describe<R>(
      "ReferenceQueryResult", records::field("contractVersion", &R::contract_version),
      records::field("query", &R::query), records::field("totalReferences", &R::total_references),
      records::field("matchedReferences", &R::matched_references),
      records::field("localBranchNames", &R::local_branch_names),
      records::field("references", &R::references), records::field("parsedTerms", &R::parsed_terms),
      records::field("diagnostics", &R::diagnostics));
}

inline std::expected<std::string, std::string> reference_query_result_to_json(
    const ReferenceQueryResult& result) {
  // The error side is a string as well, so the caller must test the outcome before taking it for
  // JSON.
  return records::encode(result);
}

}  // namespace vellumark
