// The tasks Claude delegated in a conversation, for the roster of agents in the session:
// "vellumark:agent-session-delegations" ({conversation id: {label: {label, instruction,
// updatedAt}}}), labels cut to 240 characters and instructions to 8,000, kept 30 days, at most
// 20 conversations.
import { storageGetJson, storageSetJson } from "../../preferences/storage";
import { numberOf, objectOf } from "./json";

export const DELEGATIONS_KEY = "vellumark:agent-session-delegations";
const KEPT_MS = 30 * 24 * 60 * 60 * 1000;
const KEPT_CONVERSATIONS = 20;

const newestUpdate = (entries: unknown): number =>
  Math.max(0, ...Object.values(objectOf(entries) ?? {}).map((entry) => numberOf(objectOf(entry)?.updatedAt) ?? 0));

export function storeDelegation(conversationId: string, label: string, instruction: string, now: number): void {
  const all = objectOf(storageGetJson(DELEGATIONS_KEY)) ?? {};
  const shortLabel = label.slice(0, 240);
  const own = { ...(objectOf(all[conversationId]) ?? {}), [shortLabel]: { label: shortLabel, instruction: instruction.slice(0, 8000), updatedAt: now } };
  const kept = Object.entries({ ...all, [conversationId]: own })
    .filter(([, entries]) => now - newestUpdate(entries) <= KEPT_MS)
    .sort(([, left], [, right]) => newestUpdate(right) - newestUpdate(left))
    .slice(0, KEPT_CONVERSATIONS);
  storageSetJson(DELEGATIONS_KEY, Object.fromEntries(kept));
}

/** The delegations stored for a conversation, oldest first. */
export function storedDelegations(conversationId: string | null): { label: string; instruction: string }[] {
  if (conversationId === null) return [];
  const own = objectOf(objectOf(storageGetJson(DELEGATIONS_KEY))?.[conversationId]) ?? {};
  return Object.values(own)
    .map((entry) => objectOf(entry))
    .filter((entry): entry is Record<string, unknown> => entry !== null && typeof entry.label === "string")
    .sort((left, right) => (numberOf(left.updatedAt) ?? 0) - (numberOf(right.updatedAt) ?? 0))
    .map((entry) => ({ label: entry.label as string, instruction: typeof entry.instruction === "string" ? entry.instruction : "" }));
}
