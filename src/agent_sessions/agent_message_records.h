/*
 * Maps each transcript type to a record name and a list of named fields. The functions are
 * overloads told apart only by their Tag argument, and the types nest: a session's messages hold
 * items, an item holds file changes, and a file change holds hunks. Being constexpr, they are
 * implicitly inline, so several sources can include this header.
 */
#pragma once

// The JSON form of transcript items, described once for the writer and the interface's types.

#include "agent_sessions/agent_message.h"
#include "records/record_fields.h"

namespace vellumark::agent_sessions {

constexpr auto record_description(records::Tag<ActivityHunk>) {
  using R = ActivityHunk;
  // The quoted name and the member pointer are separate, so renaming the C++ member does not
  // change the JSON name.
  return records::describe<R>(
      "ActivityHunk", records::field("index", &R::index), records::field("header", &R::header),
      records::field("additions", &R::additions), records::field("deletions", &R::deletions));
}

constexpr auto record_description(records::Tag<ActivityFileChange>) {
  using R = ActivityFileChange;
  return records::describe<R>("ActivityFileChange", records::field("path", &R::path),
                              records::field("additions", &R::additions),
                              records::field("deletions", &R::deletions),
                              records::field("hunks", &R::hunks));
}

constexpr auto record_description(records::Tag<AgentMessage>) {
  using R = AgentMessage;
  // A member added to AgentMessage is not part of the JSON form until it is also listed here.
  return records::describe<R>(
      "AgentMessage", records::field("id", &R::id), records::field("role", &R::role),
      records::field("text", &R::text), records::field("activityKind", &R::activityKind),
      records::field("activityTitle", &R::activityTitle),
      records::field("activityDetail", &R::activityDetail),
      records::field("activityOutput", &R::activityOutput),
      records::field("activityStatus", &R::activityStatus),
      records::field("activityFiles", &R::activityFiles),
      records::field("imagePaths", &R::imagePaths), records::field("agentLabel", &R::agentLabel),
      records::field("agentId", &R::agentId), records::field("agentActive", &R::agentActive),
      records::field("occurredAt", &R::occurredAt));
}

constexpr auto record_description(records::Tag<AgentSessionMessages>) {
  using R = AgentSessionMessages;
  return records::describe<R>("AgentSessionMessages", records::field("revision", &R::revision),
                              records::field("messages", &R::messages));
}

}  // namespace vellumark::agent_sessions
