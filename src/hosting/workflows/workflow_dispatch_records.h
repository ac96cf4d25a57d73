#pragma once

// What the manual workflow start offers: references to run on, the workflow's definition and
// the repository's deployment environments, described once for the one writer and the
// interface's types.

#include <string>
#include <string_view>
#include <vector>

#include "records/record_fields.h"

namespace vellumark {

enum class WorkflowReferenceKind { Branch, Tag };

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
  bool references_complete = false;
};

struct WorkflowDispatchDefinition {
  std::string default_branch;
  std::string workflow_yaml;
  std::vector<WorkflowDispatchReference> references;
  bool references_complete = false;
};

struct WorkflowEnvironments {
  std::vector<std::string> names;
  bool complete = false;
};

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
                              records::field("referencesComplete", &R::references_complete));
}

constexpr auto record_description(records::Tag<WorkflowDispatchDefinition>) {
  using D = WorkflowDispatchDefinition;
  return records::describe<D>("WorkflowDispatchDefinition",
                              records::field("defaultBranch", &D::default_branch),
                              records::field("workflowYaml", &D::workflow_yaml),
                              records::field("references", &D::references),
                              records::field("referencesComplete", &D::references_complete));
}

constexpr auto record_description(records::Tag<WorkflowEnvironments>) {
  using E = WorkflowEnvironments;
  return records::describe<E>("WorkflowEnvironments", records::field("names", &E::names),
                              records::field("complete", &E::complete));
}

}  // namespace vellumark
