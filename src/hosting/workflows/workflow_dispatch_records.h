/*
 * Holds the plain result types of the manual start queries, each next to the constexpr description
 * that names its JSON members. References appear both as a listing of their own and inside a
 * definition, and share one element type. Listings carry a completeness flag beside the items, so
 * a partial list can be returned as a success and still be told from a full one.
 */
#pragma once

// What the manual workflow start offers: references to run on, the workflow's definition and
// the repository's deployment environments, described once for the one writer and the
// interface's types.

#include <string>
#include <string_view>
#include <vector>

#include "records/record_fields.h"

namespace vellumark::hosting {

enum class WorkflowReferenceKind { Branch, Tag };

// Everything but Branch becomes "tag", so a new enumerator needs its own case here as well as a
// place in the enum description below.
constexpr std::string_view workflow_reference_kind_name(WorkflowReferenceKind kind) {
  return kind == WorkflowReferenceKind::Branch ? "branch" : "tag";
}

struct WorkflowDispatchReference {
  std::string name;
  WorkflowReferenceKind kind = WorkflowReferenceKind::Branch;

  friend bool operator==(const WorkflowDispatchReference&,
                         const WorkflowDispatchReference&) = default;
};

struct WorkflowDispatchReferences {
  std::vector<WorkflowDispatchReference> references;
  // Starts false, so a list counts as partial until the code that fills it has proof of the end.
  bool referencesComplete = false;
};

// The references may be left empty with the flag false: that is the state when the definition was
// asked for at a given reference, not a sign that the repository has no branches.
struct WorkflowDispatchDefinition {
  std::string defaultBranch;
  std::string workflowYaml;
  std::vector<WorkflowDispatchReference> references;
  bool referencesComplete = false;
};

struct WorkflowEnvironments {
  std::vector<std::string> names;
  bool complete = false;
};

// Lists the enumerators by hand next to the function that names them, because the language gives
// no way to walk an enum's values here.
constexpr auto enum_description(records::Tag<WorkflowReferenceKind>) {
  return records::describe_enum("WorkflowReferenceKind", workflow_reference_kind_name,
                                WorkflowReferenceKind::Branch, WorkflowReferenceKind::Tag);
}

constexpr auto record_description(records::Tag<WorkflowDispatchReference>) {
  using R = WorkflowDispatchReference;
  return records::describe<R>("WorkflowDispatchReference", records::field("name", &R::name),
                              records::field("kind", &R::kind));
}

constexpr auto record_description(records::Tag<WorkflowDispatchReferences>) {
  using R = WorkflowDispatchReferences;
  return records::describe<R>("WorkflowDispatchReferences",
                              records::field("references", &R::references),
                              records::field("referencesComplete", &R::referencesComplete));
}

// The list and its flag use the same JSON names as in the plain listing, so a reader can treat
// both alike.
constexpr auto record_description(records::Tag<WorkflowDispatchDefinition>) {
  using D = WorkflowDispatchDefinition;
  return records::describe<D>("WorkflowDispatchDefinition",
                              records::field("defaultBranch", &D::defaultBranch),
                              records::field("workflowYaml", &D::workflowYaml),
                              records::field("references", &D::references),
                              records::field("referencesComplete", &D::referencesComplete));
}

constexpr auto record_description(records::Tag<WorkflowEnvironments>) {
  using E = WorkflowEnvironments;
  return records::describe<E>("WorkflowEnvironments", records::field("names", &E::names),
                              records::field("complete", &E::complete));
}

}  // namespace vellumark::hosting
