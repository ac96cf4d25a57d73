// The answers the view gives Codex's requests: the choices of an approval card (with the saved
// command pattern and network rules Codex proposes), the cancellation of questions, the line a
// card reads once answered, and the arguments of `respond_codex_request`.
import type { Interaction } from "../conversation/conversationTypes";
import { approvalChoices, questionsResult } from "../requests/promptNotifications";
import type { CardChoice } from "../claude/ApprovalCard";
import { arrayOf, objectOf, textOf } from "../claude/json";

export const CANCEL_QUESTIONS_RESULT = { answers: {} } as const;
export const PATTERN_LABEL = "Always allow this command pattern";
export const NETWORK_LABEL = "Always allow this network access";
export const ALWAYS_ALLOW = "Always allow";
export const APPROVED_ONCE = "Approved once.";
export const RULE_UNKNOWN = "The saved command rule could not be identified.";

/** The turn-down of a request: Reject for approvals, Cancel for questions. */
export function refusal(interaction: Interaction): unknown {
  if (interaction.kind === "input") return CANCEL_QUESTIONS_RESULT;
  return interaction.permissions !== undefined ? { permissions: {} } : { decision: "decline" };
}

/** "Approve once", "Approve session", the rule buttons (no digits), then "Reject". */
export function codexApprovalChoices(interaction: Interaction): CardChoice[] {
  const [once, ...rest] = approvalChoices({ ...interaction, claudePermissionSuggestions: undefined });
  const reject = rest.pop()!;
  const rules: CardChoice[] = [];
  const amendment = interaction.codexExecPolicyAmendment;
  if (amendment !== undefined && amendment !== null)
    rules.push({ label: PATTERN_LABEL, shortcut: null, result: { decision: { acceptWithExecpolicyAmendment: { execpolicy_amendment: amendment } } } });
  for (const network of interaction.codexNetworkPolicyAmendments ?? [])
    rules.push({ label: NETWORK_LABEL, shortcut: null, result: { decision: { applyNetworkPolicyAmendment: { network_policy_amendment: network } } } });
  return [once, ...rest, ...rules, reject];
}

export const codexQuestionsResult = (interaction: Interaction, answers: Readonly<Record<string, string>>): unknown =>
  questionsResult({ ...interaction, claudePermissionSuggestions: undefined }, answers);

/** What the card reads after the answer. */
export function codexResolution(interaction: Interaction, result: unknown): string {
  const answer = objectOf(result) ?? {};
  if (interaction.kind === "input") {
    const answers = objectOf(answer.answers) ?? {};
    const given = Object.values(answers).flatMap((entry) => arrayOf(objectOf(entry)?.answers).map((text) => textOf(text) ?? ""));
    return given.length === 0 ? "Cancelled." : `Selected: ${given.join(", ")}`;
  }
  const decision = answer.decision;
  if (decision === "acceptForSession") return "Approved for this session.";
  const rule = objectOf(decision);
  if (rule && (rule.acceptWithExecpolicyAmendment !== undefined || rule.applyNetworkPolicyAmendment !== undefined)) return ALWAYS_ALLOW;
  if (decision === "accept" || answer.scope === "turn") return APPROVED_ONCE;
  const permissions = objectOf(answer.permissions);
  if (decision === "decline" || (permissions && Object.keys(permissions).length === 0)) return "Rejected.";
  return "Response submitted.";
}

/** The answers given to questions, by question id, as a resolved card shows them. */
export function codexResolvedAnswers(interaction: Interaction, result: unknown): Record<string, string> | undefined {
  if (interaction.kind !== "input") return undefined;
  const answers = objectOf(objectOf(result)?.answers) ?? {};
  return Object.fromEntries((interaction.questions ?? []).map((question) => [question.id, arrayOf(objectOf(answers[question.id])?.answers).map((text) => textOf(text) ?? "").join(", ")]));
}

/** Whether the answer saved a command pattern that "Only once" can take back. */
export const savedPattern = (interaction: Interaction, result: unknown): boolean =>
  objectOf(objectOf(result)?.decision)?.acceptWithExecpolicyAmendment !== undefined && interaction.codexExecPolicyAmendment !== undefined;

/** The backend session of a tab. */
export const codexSessionId = (tabId: number): string => `codex-${tabId}`;
