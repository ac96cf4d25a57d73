// How an activity card reads: its label by agent and kind, the summary shown while it is folded,
// the default output of a compaction, and whether it starts or becomes folded.
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { AGENT_NAMES } from "./agentNames";
import { commandSummary } from "./commandSummary";
import type { Activity } from "./conversationTypes";
import { TURN_CHANGES_LABEL } from "./turnChangeTracker";

const TURN_CHANGES_PREFIX = "turn-changes-";

export function activityLabel(agent: AgentKind, activity: Activity): string {
  if (activity.label) return activity.label;
  switch (activity.kind) {
    case "compaction":
      return agent === "codex" && activity.status === "inProgress" ? "Codex compacting session…" : `${AGENT_NAMES[agent]} compacted session.`;
    case "agent":
      return "Agent task";
    case "backgroundReview":
      return "Background review";
    case "plugin":
      return "Plugin command";
    case "fileChange":
      return TURN_CHANGES_LABEL;
    default:
      return agent === "claude" ? "Bash" : "Command";
  }
}

const isCommand = (activity: Activity): boolean => activity.kind === "command" || (activity.kind === undefined && activity.command !== undefined);

export function activitySummary(activity: Activity): string {
  if (activity.summary) return activity.summary;
  if (isCommand(activity)) return commandSummary(activity.command ?? activity.title ?? "");
  const files = activity.files?.length ?? 0;
  if (files > 0) return `${files} ${files === 1 ? "file" : "files"}`;
  return activity.detail || activity.cwd || activity.title || "";
}

/** The command or title shown in the body, under "Command" for commands and "Details" otherwise. */
export function activityHeadline(activity: Activity): { name: "Command" | "Details"; text: string } | null {
  const text = activity.command ?? activity.title ?? "";
  if (text === "") return null;
  return { name: isCommand(activity) ? "Command" : "Details", text };
}

export function activityOutput(agent: AgentKind, activity: Activity): string | null {
  if (activity.output) return activity.output;
  if (activity.kind === "compaction" && activity.status !== "inProgress") return `${AGENT_NAMES[agent]} did not provide a summary for this compaction.`;
  return null;
}

export const startsCollapsed = (activity: Activity): boolean => activity.startsCollapsed ?? activity.kind === "compaction";

// Codex lists the files of its own file-change items without folding them; the card of the
// turn's changes folds for both agents.
export function autoCollapses(agent: AgentKind, activity: Activity): boolean {
  if (activity.autoCollapse !== undefined) return activity.autoCollapse;
  if (activity.kind !== "fileChange") return false;
  return agent === "claude" || activity.id.startsWith(TURN_CHANGES_PREFIX);
}
