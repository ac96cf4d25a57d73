// When each agent conversation last did something, kept in local storage so that the list of
// earlier conversations and the open-tabs menu can sort by it. Conversation views write a record
// when a turn starts or completes and while text streams; reads check every entry again.
import type { AgentKind, AgentSessionActivity } from "../workspace/agentWorkspaceTypes";
import { storageGet, storageSet } from "../../preferences/storage";
import { AGENT_SESSION_ACTIVITY_EVENT } from "../../shell/windowEvents";

export const AGENT_SESSION_ACTIVITY_KEY = "vellumark:agent-session-activity";

export const MAX_ACTIVITY_RECORDS = 500;
const MAX_TITLE_LENGTH = 240;
const MAX_LAST_MESSAGE_LENGTH = 500;
// A clock running ahead in another window must not keep a record on top for ever.
const MAX_FUTURE_MS = 60_000;
// Streaming views write often; the same record again this soon is not worth a storage write.
const UNCHANGED_WRITE_INTERVAL_MS = 2_000;

/** A record as read back: every field present. */
export interface AgentSessionActivityRecord extends AgentSessionActivity {
  emptyOrigin: boolean;
  lastMessage: string;
}

/** What a writer hands in; a missing last message keeps the one already recorded. */
export type AgentSessionActivityInput = AgentSessionActivity & { lastMessage?: string };

export interface ActivityWriteOptions {
  /** Keeps the recorded time (a conversation being identified is not new activity). */
  keepTime?: boolean;
  now?: number;
}

const recordKey = (agent: AgentKind, sessionId: string) => `${agent}\u0000${sessionId}`;

const cut = (text: string, length: number) => Array.from(text).slice(0, length).join("");
const collapseWhiteSpace = (text: string) => text.replace(/\s+/g, " ").trim();

/**
 * The first `length` code points of the text with its white space collapsed and trimmed, as
 * `cut(collapseWhiteSpace(text), length)` gives them, reading only as much of the text as they
 * need: a streamed reply of a megabyte is recorded while it grows, and walking all of it held
 * the page for a fifth of a second. A start that collapses to more than `length` code points
 * gives the same first `length` as the whole text: what follows can only add to its end.
 */
export function collapsedStart(text: string, length: number): string {
  for (let end = Math.min(text.length, 4 * length + 4); ; end = Math.min(text.length, end * 2)) {
    const start = Array.from(collapseWhiteSpace(text.slice(0, end)));
    if (end === text.length || start.length > length) return start.slice(0, length).join("");
  }
}

function normaliseRecord(value: unknown, now: number): AgentSessionActivityRecord | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const entry = value as Record<string, unknown>;
  if (entry.agent !== "claude" && entry.agent !== "codex") return null;
  if (typeof entry.id !== "string" || entry.id === "") return null;
  if (typeof entry.repositoryPath !== "string") return null;
  if (typeof entry.updatedAt !== "number" || !Number.isFinite(entry.updatedAt)) return null;
  return {
    agent: entry.agent,
    sessionId: entry.id,
    repositoryPath: entry.repositoryPath,
    emptyOrigin: entry.emptyOrigin === true,
    updatedAt: Math.min(entry.updatedAt, now + MAX_FUTURE_MS),
    title: typeof entry.title === "string" ? cut(entry.title, MAX_TITLE_LENGTH) : "",
    lastMessage: typeof entry.lastMessage === "string" ? collapsedStart(entry.lastMessage, MAX_LAST_MESSAGE_LENGTH) : "",
  };
}

/** Newest first, one record per conversation, at most 500. */
export function normaliseActivityRecords(value: unknown, now = Date.now()): AgentSessionActivityRecord[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const records: AgentSessionActivityRecord[] = [];
  for (const item of value) {
    const record = normaliseRecord(item, now);
    if (!record) continue;
    const key = recordKey(record.agent, record.sessionId);
    if (seen.has(key)) continue;
    seen.add(key);
    records.push(record);
  }
  // A stable sort keeps the stored order among records of the same time.
  records.sort((a, b) => b.updatedAt - a.updatedAt);
  return records.slice(0, MAX_ACTIVITY_RECORDS);
}

const storedForm = (record: AgentSessionActivityRecord) => ({
  agent: record.agent,
  id: record.sessionId,
  repositoryPath: record.repositoryPath,
  emptyOrigin: record.emptyOrigin,
  updatedAt: record.updatedAt,
  title: record.title,
  lastMessage: record.lastMessage,
});

// When storage refuses a write, the list goes on in memory for as long as storage still holds
// what it held then; a change made elsewhere since wins.
let unsaved: { storedText: string | null; records: AgentSessionActivityRecord[] } | null = null;
// When this window last wrote each conversation's record.
const lastWrites = new Map<string, number>();

function parse(text: string | null, now: number): AgentSessionActivityRecord[] {
  if (text === null) return [];
  try {
    return normaliseActivityRecords(JSON.parse(text) as unknown, now);
  } catch {
    return [];
  }
}

export function readAgentSessionActivity(now = Date.now()): AgentSessionActivityRecord[] {
  const text = storageGet(AGENT_SESSION_ACTIVITY_KEY);
  if (unsaved) {
    if (unsaved.storedText === text) return unsaved.records;
    unsaved = null;
  }
  return parse(text, now);
}

const sameContent = (a: AgentSessionActivityRecord, b: AgentSessionActivityRecord) =>
  a.repositoryPath === b.repositoryPath &&
  a.emptyOrigin === b.emptyOrigin &&
  a.title === b.title &&
  a.lastMessage === b.lastMessage;

/**
 * Records a conversation's activity at the front of the list and announces the change. Returns
 * the list as it now stands (unchanged when the write was skipped).
 */
export function writeAgentSessionActivity(input: AgentSessionActivityInput, options: ActivityWriteOptions = {}): AgentSessionActivityRecord[] {
  const now = options.now ?? Date.now();
  const current = readAgentSessionActivity(now);
  const key = recordKey(input.agent, input.sessionId);
  const previous = current.find((record) => recordKey(record.agent, record.sessionId) === key);
  const givenTime = Number.isFinite(input.updatedAt) && input.updatedAt > 0 ? input.updatedAt : now;
  const next: AgentSessionActivityRecord = {
    agent: input.agent,
    sessionId: input.sessionId,
    repositoryPath: input.repositoryPath,
    emptyOrigin: input.emptyOrigin === true,
    updatedAt: Math.min(options.keepTime && previous ? previous.updatedAt : givenTime, now + MAX_FUTURE_MS),
    title: cut(input.title, MAX_TITLE_LENGTH),
    lastMessage:
      input.lastMessage === undefined ? (previous?.lastMessage ?? "") : collapsedStart(input.lastMessage, MAX_LAST_MESSAGE_LENGTH),
  };
  if (previous && sameContent(previous, next)) {
    const lastWrite = lastWrites.get(key) ?? previous.updatedAt;
    if (now - lastWrite < UNCHANGED_WRITE_INTERVAL_MS) return current;
  }
  const records = normaliseActivityRecords(
    [storedForm(next), ...current.filter((record) => record !== previous).map(storedForm)],
    now,
  );
  const text = JSON.stringify(records.map(storedForm));
  const before = storageGet(AGENT_SESSION_ACTIVITY_KEY);
  storageSet(AGENT_SESSION_ACTIVITY_KEY, text);
  const after = storageGet(AGENT_SESSION_ACTIVITY_KEY);
  unsaved = after === text ? null : { storedText: after ?? before, records };
  lastWrites.set(key, now);
  if (typeof window !== "undefined") window.dispatchEvent(new Event(AGENT_SESSION_ACTIVITY_EVENT));
  return records;
}

/** The activity record of one conversation, if any. */
export function findActivityRecord(
  records: readonly AgentSessionActivityRecord[],
  agent: AgentKind,
  sessionId: string,
): AgentSessionActivityRecord | undefined {
  return records.find((record) => record.agent === agent && record.sessionId === sessionId);
}

/** Forgets this window's write times (tests start from a clean slate). */
export function resetActivityWriteMemory(): void {
  lastWrites.clear();
  unsaved = null;
}
