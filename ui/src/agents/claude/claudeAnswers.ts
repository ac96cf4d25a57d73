// The answers the view gives Claude Code's requests, the line a card shows once answered, and
// the arguments of `respond_claude_request`.
import type { Interaction } from "../conversation/conversationTypes";
import { approvalChoices, questionsResult, type ApprovalChoice } from "../requests/promptNotifications";
import type { AgentInteraction } from "../requests/promptRequests";
import { objectOf, textOf } from "./json";

export const CANCEL_QUESTIONS_RESULT = { behavior: "deny", message: "User cancelled." } as const;
export const REJECT_RESULT = { behavior: "deny", message: "Rejected by user." } as const;
export const CANCELLED_BY_CLAUDE = "Cancelled by Claude.";

/** The request as the column's notifications and answer helpers take it. */
export function agentInteraction(interaction: Interaction): AgentInteraction {
  const suggestions = interaction.claudePermissionSuggestions;
  return { ...interaction, claudePermissionSuggestions: Array.isArray(suggestions) ? suggestions : undefined };
}

/** "Approve once", "Approve this action for session" and "Reject", with their results and digits. */
export const claudeApprovalChoices = (interaction: Interaction): ApprovalChoice[] => approvalChoices(agentInteraction(interaction));

/** The answers to the questions, each trimmed, keyed by question text. */
export const claudeQuestionsResult = (interaction: Interaction, answers: Readonly<Record<string, string>>): unknown =>
  questionsResult(agentInteraction(interaction), answers);

/** What the card reads after the answer. */
export function claudeResolution(interaction: Interaction, result: unknown): string {
  const answer = objectOf(result) ?? {};
  if (interaction.kind === "input") {
    if (answer.behavior !== "allow") return "Cancelled.";
    const answers = objectOf(objectOf(answer.updatedInput)?.answers) ?? {};
    return `Selected: ${Object.values(answers).map((value) => textOf(value) ?? "").join(", ")}`;
  }
  if (answer.behavior !== "allow") return "Rejected.";
  if (answer.sessionPermission === true) return "Approved for this session.";
  if (answer.updatedPermissions !== undefined) return "Applied Claude's suggested permission.";
  return "Approved once.";
}

/** The answers given to questions, by question id, as a resolved card shows them. */
export function resolvedAnswers(interaction: Interaction, result: unknown): Record<string, string> | undefined {
  if (interaction.kind !== "input") return undefined;
  const answers = objectOf(objectOf(objectOf(result)?.updatedInput)?.answers);
  if (!answers) return undefined;
  return Object.fromEntries((interaction.questions ?? []).map((question) => [question.id, textOf(answers[question.question]) ?? ""]));
}

/** The backend session of a tab. */
export const claudeSessionId = (tabId: number): string => `claude-${tabId}`;

export const respondArguments = (tabId: number, interaction: Interaction, result: unknown) => ({
  sessionId: claudeSessionId(tabId),
  requestId: String(interaction.requestId),
  result,
});
