// Codex's server requests as the view meets them: questions ("item/tool/requestUserInput") and
// approvals of a command, a file change or more permissions, with what the card says, the
// command, a proposed command rule and proposed network rules.
import type { Interaction, InteractionDetail, InteractionQuestion } from "../conversation/conversationTypes";
import { arrayOf, filledText, objectOf, textOf, type JsonObject } from "../claude/json";
import { questionOptionsOf } from "../claude/claudeInteractions";

export const QUESTIONS_TITLE = "Codex is asking for input";
export const QUESTIONS_DESCRIPTION = "Answer the questions below to continue the turn.";
export const RULE_DETAIL = "Native rule";
export const PROPOSED_PATTERN = "Codex-proposed command pattern";
const PREFIX_LIMIT = 600;

const APPROVALS: Record<string, { title: string; description: string }> = {
  "item/commandExecution/requestApproval": { title: "Approve command execution", description: "Codex is waiting to run a command." },
  "item/fileChange/requestApproval": { title: "Approve file changes", description: "Codex is waiting to apply proposed file changes." },
  "item/permissions/requestApproval": { title: "Codex requests additional permissions", description: "Codex is waiting for permission to continue." },
};

export const interactionId = (requestId: string | number): string => `codex:${requestId}`;

/** The words of a command rule: the amendment itself when it is a list, else its prefix or command. */
export function rulePrefix(amendment: unknown): string[] | null {
  const fields = objectOf(amendment);
  const list = Array.isArray(amendment) ? amendment : arrayOf(fields?.commandPrefix ?? fields?.command_prefix ?? fields?.command ?? fields?.prefix);
  const words = list.filter((word): word is string => typeof word === "string");
  return words.length > 0 && words.length === list.length ? words : null;
}

function prefixText(words: readonly string[] | null): string {
  if (!words) return PROPOSED_PATTERN;
  const text = `Command prefix: ${words.join(" ")}`;
  return text.length > PREFIX_LIMIT ? `${text.slice(0, PREFIX_LIMIT - 3)}…` : text;
}

function questionsOf(data: JsonObject): InteractionQuestion[] {
  return arrayOf(data.questions).flatMap((value, index) => {
    const entry = objectOf(value);
    if (!entry) return [];
    const options = questionOptionsOf(entry.options);
    return [{ id: filledText(entry.id) ?? String(index), header: textOf(entry.header) ?? "", question: textOf(entry.question) ?? "", options, isOther: entry.isOther === true }];
  });
}

const amendmentOf = (data: JsonObject): unknown => data.proposedExecpolicyAmendment ?? data.proposed_execpolicy_amendment ?? data.execpolicyAmendment ?? undefined;
const networkAmendmentsOf = (data: JsonObject): unknown[] => arrayOf(data.proposedNetworkPolicyAmendments ?? data.proposed_network_policy_amendments);

/** The request of an event, or null when the method is none of Codex's requests. */
export function codexRequest(requestId: string | number, method: string, data: unknown): Interaction | null {
  const fields = objectOf(data) ?? {};
  const base = { id: interactionId(requestId), provider: "codex" as const, requestId };
  if (method === "item/tool/requestUserInput") return { ...base, kind: "input", title: QUESTIONS_TITLE, description: QUESTIONS_DESCRIPTION, details: [], questions: questionsOf(fields) };
  const texts = APPROVALS[method];
  if (!texts) return null;
  const permissionRequest = method === "item/permissions/requestApproval";
  const details: InteractionDetail[] = [];
  const amendment = amendmentOf(fields);
  if (amendment !== undefined && amendment !== null) details.push({ label: RULE_DETAIL, value: prefixText(rulePrefix(amendment)) });
  const network = networkAmendmentsOf(fields);
  const command = Array.isArray(fields.command) ? fields.command.filter((word) => typeof word === "string").join(" ") : filledText(fields.command);
  return {
    ...base,
    kind: "approval",
    title: texts.title,
    description: (permissionRequest ? filledText(fields.reason) : null) ?? texts.description,
    details,
    command: command || undefined,
    permissions: permissionRequest ? (fields.permissions ?? {}) : undefined,
    codexExecPolicyAmendment: amendment ?? undefined,
    codexNetworkPolicyAmendments: network.length > 0 ? network : undefined,
  };
}
