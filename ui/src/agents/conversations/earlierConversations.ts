// The earlier conversations a new agent tab offers to resume: what the backend finds in the
// agent's own store, completed by what this application knows about (the user's names for
// conversations, activity records, conversations without origin), pinned ones first, then newest.
// Pure apart from the backend query, which the caller passes in.
import type { AgentKind, AgentSessionSummary, PinnedAgentSession } from "../workspace/agentWorkspaceTypes";
import type { AgentSessionActivityRecord } from "./activityRecords";

/** At most this many backend list queries run at once. */
export const PARALLEL_QUERY_LIMIT = 4;

export const NO_ORIGIN_TITLE = "Conversation without origin";
export const UNTITLED_CONVERSATION = "Conversation";

/** One backend call of `query_recent_agent_sessions`. */
export interface RecentAgentSessionsQuery {
  agent: AgentKind;
  cwd: string;
  ownedSessionIds: string[];
  searchQuery: string | null;
  repoOnly: boolean;
  limit: number;
}
export type QueryRecentAgentSessions = (query: RecentAgentSessionsQuery) => Promise<AgentSessionSummary[]>;

/** "vellumark:agent-sessions": per repository path and agent, the remembered conversation. */
export type RememberedAgentSessions = Record<string, Partial<Record<AgentKind, { id: string; ownedByVellumark?: boolean }>>>;
/** "vellumark:agent-session-history": per repository path and agent, earlier conversation ids. */
export type AgentSessionHistory = Record<string, Partial<Record<AgentKind, string[]>>>;

/** What the list asks for. */
export interface EarlierConversationsRequest {
  agent: AgentKind;
  /** The tab's folder: its repository or the empty origin. */
  cwd: string;
  searchQuery: string;
  repoOnly: boolean;
  limit: number;
}

/** What this application knows about conversations beyond the agent's store. */
export interface KnownConversations {
  ownedSessionIds?: readonly string[];
  /** "vellumark:agent-session-aliases": path, agent and id joined by NUL → alias. */
  aliases: Readonly<Record<string, string>>;
  pins: readonly PinnedAgentSession[];
  rememberedSessions: RememberedAgentSessions;
  history: AgentSessionHistory;
  activity: readonly AgentSessionActivityRecord[];
  isEmptyOrigin: (path: string) => boolean;
}

/** A conversation of the list; the flags are absent where a caller gives plain summaries. */
export interface EarlierConversation extends AgentSessionSummary {
  alias?: string | null;
  emptyOrigin?: boolean;
  pinned?: boolean;
}

const lower = (text: string) => text.toLocaleLowerCase();
const withoutTrailingSeparators = (path: string) => path.replace(/(?<=.)[/\\]+$/, "");
const samePath = (a: string | null, b: string) => a !== null && withoutTrailingSeparators(a) === withoutTrailingSeparators(b);

/** Runs the tasks with at most `limit` of them in flight, answers in task order. */
export async function runLimited<T>(tasks: readonly (() => Promise<T>)[], limit: number): Promise<PromiseSettledResult<T>[]> {
  const results = new Array<PromiseSettledResult<T>>(tasks.length);
  let next = 0;
  const worker = async () => {
    while (next < tasks.length) {
      const index = next;
      next += 1;
      try {
        results[index] = { status: "fulfilled", value: await tasks[index]() };
      } catch (reason) {
        results[index] = { status: "rejected", reason };
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, tasks.length) }, worker));
  return results;
}

interface AliasEntry {
  path: string;
  alias: string;
}

// The agent's aliases by conversation id; a key that does not split into three parts is skipped.
function aliasesOf(aliases: Readonly<Record<string, string>>, agent: AgentKind): Map<string, AliasEntry[]> {
  const byId = new Map<string, AliasEntry[]>();
  for (const [key, alias] of Object.entries(aliases)) {
    const parts = key.split("\u0000");
    if (parts.length !== 3 || parts[1] !== agent || parts[2] === "" || typeof alias !== "string" || alias.trim() === "") continue;
    const entries = byId.get(parts[2]) ?? [];
    entries.push({ path: parts[0], alias });
    byId.set(parts[2], entries);
  }
  return byId;
}

// The alias stored under the conversation's origin, else under any path.
function aliasFor(byId: Map<string, AliasEntry[]>, id: string, origin: string | null): string | null {
  const entries = byId.get(id);
  if (!entries) return null;
  return (entries.find((entry) => samePath(origin, entry.path)) ?? entries[0]).alias;
}

/** The ids the backend counts as started here: given, remembered as owned, and in the history. */
export function ownedConversationIds(agent: AgentKind, known: Pick<KnownConversations, "ownedSessionIds" | "rememberedSessions" | "history">): string[] {
  const owned = new Set(known.ownedSessionIds ?? []);
  for (const byAgent of Object.values(known.rememberedSessions)) {
    const remembered = byAgent[agent];
    if (remembered?.ownedByVellumark === true && remembered.id) owned.add(remembered.id);
  }
  for (const byAgent of Object.values(known.history)) for (const id of byAgent[agent] ?? []) if (id) owned.add(id);
  return [...owned];
}

// Conversations remembered under an empty origin, with that origin's path.
function emptyOriginConversations(agent: AgentKind, known: KnownConversations): Map<string, string> {
  const found = new Map<string, string>();
  const add = (id: string | undefined, path: string) => {
    if (id && !found.has(id)) found.set(id, path);
  };
  for (const [path, byAgent] of Object.entries(known.rememberedSessions)) if (known.isEmptyOrigin(path)) add(byAgent[agent]?.id, path);
  for (const [path, byAgent] of Object.entries(known.history)) {
    if (!known.isEmptyOrigin(path)) continue;
    for (const id of byAgent[agent] ?? []) add(id, path);
  }
  return found;
}

/**
 * The list of earlier conversations: one backend query with the search text and, for every
 * conversation whose alias contains the search text, one query with its id (so that a name the
 * agent never saw still finds it), at most four at a time. A failure of the main query rejects;
 * a failed id query only loses that conversation.
 */
export async function queryEarlierConversations(
  request: EarlierConversationsRequest,
  known: KnownConversations,
  query: QueryRecentAgentSessions,
): Promise<EarlierConversation[]> {
  const { agent, cwd, repoOnly, limit } = request;
  const search = request.searchQuery.trim();
  const needle = lower(search);
  const ownedSessionIds = ownedConversationIds(agent, known);
  const aliases = aliasesOf(known.aliases, agent);
  const aliasIds = needle ? [...aliases].filter(([, entries]) => entries.some((entry) => lower(entry.alias).includes(needle))).map(([id]) => id) : [];

  const ask = (searchQuery: string | null) => () => query({ agent, cwd, ownedSessionIds, searchQuery, repoOnly, limit });
  const [main, ...byAlias] = await runLimited([ask(search || null), ...aliasIds.map((id) => ask(id))], PARALLEL_QUERY_LIMIT);
  if (main.status === "rejected") throw main.reason;

  const merged = new Map<string, AgentSessionSummary>();
  for (const summary of main.value) if (!merged.has(summary.id)) merged.set(summary.id, summary);
  byAlias.forEach((result, index) => {
    if (result.status !== "fulfilled") return;
    // An id search may also find conversations that merely mention the id.
    const found = result.value.find((summary) => summary.id === aliasIds[index]);
    if (found && !merged.has(found.id)) merged.set(found.id, found);
  });

  const activity = new Map<string, AgentSessionActivityRecord>();
  for (const record of known.activity) if (record.agent === agent && !activity.has(record.sessionId)) activity.set(record.sessionId, record);
  const emptyOrigin = emptyOriginConversations(agent, known);
  const owned = new Set(ownedSessionIds);

  const matches = (conversation: AgentSessionSummary) =>
    !needle || [conversation.id, conversation.title, conversation.lastMessage].some((text) => lower(text).includes(needle));
  const added = (id: string, origin: string, record: AgentSessionActivityRecord | undefined, isEmpty: boolean): AgentSessionSummary => ({
    id,
    title: aliasFor(aliases, id, origin) ?? (record?.title || (isEmpty ? NO_ORIGIN_TITLE : UNTITLED_CONVERSATION)),
    lastMessage: record?.lastMessage ?? "",
    origin,
    updatedAt: record?.updatedAt ?? 0,
    owned: owned.has(id),
  });
  // Known conversations the backend did not return (older, or in a folder it did not look in).
  const addIfWanted = (summary: AgentSessionSummary) => {
    if (merged.has(summary.id) || !matches(summary)) return;
    if (repoOnly && !samePath(summary.origin, cwd)) return;
    merged.set(summary.id, summary);
  };
  for (const record of activity.values()) {
    const isEmpty = record.emptyOrigin || known.isEmptyOrigin(record.repositoryPath) || emptyOrigin.has(record.sessionId);
    addIfWanted(added(record.sessionId, record.repositoryPath, record, isEmpty));
  }
  for (const [id, path] of emptyOrigin) addIfWanted(added(id, path, undefined, true));

  const pinned = new Set(known.pins.filter((pin) => pin.agent === agent && pin.agentSessionId).map((pin) => pin.agentSessionId));
  const conversations = [...merged.values()].map((summary): EarlierConversation => {
    const record = activity.get(summary.id);
    const origin = summary.origin ?? record?.repositoryPath ?? null;
    return {
      ...summary,
      origin,
      updatedAt: record && record.updatedAt > summary.updatedAt ? record.updatedAt : summary.updatedAt,
      owned: summary.owned || owned.has(summary.id),
      alias: aliasFor(aliases, summary.id, origin),
      emptyOrigin: record?.emptyOrigin === true || (origin !== null && known.isEmptyOrigin(origin)) || emptyOrigin.has(summary.id),
      pinned: pinned.has(summary.id),
    };
  });
  conversations.sort((a, b) => Number(b.pinned) - Number(a.pinned) || b.updatedAt - a.updatedAt);
  return conversations.slice(0, Math.max(0, limit));
}

/** The list's query with what this application knows, for the list component. */
export function earlierConversationsQuery(
  known: () => Omit<KnownConversations, "activity">,
  query: QueryRecentAgentSessions,
): (request: EarlierConversationsRequest, activity: readonly AgentSessionActivityRecord[]) => Promise<EarlierConversation[]> {
  return (request, activity) => queryEarlierConversations(request, { ...known(), activity }, query);
}
