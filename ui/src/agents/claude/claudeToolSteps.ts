// Tool uses and results applied to the conversation: shell commands wait for their result
// before they show (unless approved through a request), file edits show when done and count as
// paths the turn reported, delegated tasks show at once and end with their result or with the
// task notification that reports them.
import type { ConversationAgent } from "../conversation/conversationTypes";
import type { ClaudeConversation, ClaudeEffect } from "./claudeState";
import { findMessage, freshId, putActivity } from "./claudeState";
import {
  agentActivity,
  ASYNC_AGENT_LAUNCHED,
  commandActivity,
  delegationOf,
  editedPath,
  fileActivity,
  TRACKED_TOOLS,
  type TaskNotification,
  type ToolResult,
  type ToolUse,
} from "./claudeTools";

export function applyToolUses(state: ClaudeConversation, uses: readonly ToolUse[], agent: ConversationAgent | undefined, effects: ClaudeEffect[]): ClaudeConversation {
  let next = state;
  for (const use of uses) {
    if (!TRACKED_TOOLS.has(use.name)) continue;
    if (use.name === "Agent") {
      const delegation = delegationOf(use);
      effects.push({ kind: "delegation", ...delegation });
      next = { ...next, delegations: { ...next.delegations, [use.id]: { ...delegation, running: true } } };
      next = putActivity(next, agentActivity(use, "inProgress"));
      continue;
    }
    next = { ...next, tools: { ...next.tools, [use.id]: { use, agent } } };
    const path = use.name === "Bash" ? null : editedPath(use.input);
    if (path !== null && !next.reportedPaths.includes(path)) next = { ...next, reportedPaths: [...next.reportedPaths, path] };
  }
  return next;
}

function delegationResult(state: ClaudeConversation, result: ToolResult): ClaudeConversation {
  const delegation = state.delegations[result.toolUseId];
  if (result.text.trim() === ASYNC_AGENT_LAUNCHED) return state;
  const next = { ...state, delegations: { ...state.delegations, [result.toolUseId]: { ...delegation, running: false } } };
  return putActivity(next, { id: result.toolUseId, kind: "agent", status: result.isError ? "failed" : "completed", output: result.text });
}

export function applyToolResults(state: ClaudeConversation, results: readonly ToolResult[], effects: ClaudeEffect[]): ClaudeConversation {
  let next = state;
  for (const result of results) {
    if (next.delegations[result.toolUseId]) {
      next = delegationResult(next, result);
      continue;
    }
    const pending = next.tools[result.toolUseId];
    if (!pending) continue;
    const tools = { ...next.tools };
    delete tools[result.toolUseId];
    next = { ...next, tools };
    const status = result.isError ? "failed" : "completed";
    if (pending.use.name === "Bash") {
      next = putActivity(next, commandActivity(pending.use, status, pending.agent, result.text));
      continue;
    }
    const activity = fileActivity(pending.use, status, pending.agent, result.text);
    if (activity) {
      next = putActivity(next, activity);
      effects.push({ kind: "refreshFiles", activityId: activity.id });
    }
  }
  return next;
}

/** A finished delegated task, or, without a task id, a background review. */
export function applyTaskNotification(state: ClaudeConversation, notification: TaskNotification): ClaudeConversation {
  const { toolUseId } = notification;
  if (toolUseId === null) {
    const [id, next] = freshId(state, "background-review");
    return putActivity(next, { id, kind: "backgroundReview", title: notification.summary ?? undefined, output: notification.reminder ?? undefined, status: "completed" });
  }
  if (!findMessage(state, toolUseId)?.activity) return state;
  let next = state;
  const delegation = state.delegations[toolUseId];
  if (delegation) next = { ...next, delegations: { ...next.delegations, [toolUseId]: { ...delegation, running: false } } };
  return putActivity(next, {
    id: toolUseId,
    status: notification.status,
    summary: notification.summary ?? undefined,
    output: notification.result ?? undefined,
  });
}
