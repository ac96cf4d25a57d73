// The "/" menu of a composer, for either agent: when it opens (the text before the cursor is a
// slash and a query), which items it lists (name, a blank and description containing the query,
// at most 12), how the keys move through them, and how local commands and skills join the ones
// the session reported.
import type { LocalAgentCommand } from "../../ipc/generated/commandResults";

export type SlashGroup = "Commands" | "Skills";

export interface SlashItem {
  /** Unique within the menu. */
  id: string;
  /** Without the leading slash. */
  name: string;
  group: SlashGroup;
  description: string;
  /** A skill's or command's file, when it has one. */
  path?: string;
}

/** A row of `list_local_agent_commands`. */
export type { LocalAgentCommand };

/** What the menu shows for a query: its items, whether they still load, its text while it lists nothing. */
export interface SlashListing {
  items: SlashItem[];
  loading: boolean;
  emptyText: string;
}

export const SLASH_MENU_LIMIT = 12;
export const SLASH_LOADING_TEXT = "Loading skills and commands…";

export interface SlashQuery {
  /** Lower-cased, without the slash. */
  query: string;
  /** Where the slash stands. */
  start: number;
  /** The cursor. */
  end: number;
}

/**
 * The query the menu filters by, or null while it stays closed: the text before the cursor is a
 * "/" followed by non-blank, non-slash characters (none yet while the user has only typed the
 * slash). A prefix of the provider's ("mcp " for Claude) also takes anything up to the line's end.
 */
export function slashQuery(text: string, cursor: number, spacedPrefixes: readonly string[] = []): SlashQuery | null {
  const before = text.slice(0, cursor);
  if (!before.startsWith("/")) return null;
  const typed = before.slice(1);
  const spaced = !typed.includes("\n") && spacedPrefixes.some((prefix) => typed.toLowerCase().startsWith(prefix));
  if (!spaced && !/^[^\s/]*$/.test(typed)) return null;
  return { query: typed.toLowerCase(), start: 0, end: cursor };
}

/** The items whose name, a blank and description contain the query, at most 12, in order. */
export function filterSlashItems(items: readonly SlashItem[], query: string): SlashItem[] {
  const wanted = query.toLowerCase();
  return items.filter((item) => `${item.name} ${item.description}`.toLowerCase().includes(wanted)).slice(0, SLASH_MENU_LIMIT);
}

/** ArrowDown (+1) or ArrowUp (−1) from the active row, wrapping round. */
export function movedSelection(active: number, count: number, step: 1 | -1): number {
  if (count === 0) return 0;
  return (((active + step) % count) + count) % count;
}

/** The text with the typed query (from the slash to the cursor) replaced, and where the cursor goes. */
export function replaceSlashQuery(text: string, range: Pick<SlashQuery, "start" | "end">, replacement: string): { text: string; cursor: number } {
  return { text: text.slice(0, range.start) + replacement + text.slice(range.end), cursor: range.start + replacement.length };
}

const isSkill = (command: LocalAgentCommand): boolean => command.kind === "skill";

/** The rows of a `list_local_agent_commands` answer that are well formed; anything else is dropped. */
export function localCommandsOf(answer: unknown): LocalAgentCommand[] {
  if (!Array.isArray(answer)) return [];
  const rows: LocalAgentCommand[] = [];
  for (const row of answer as unknown[]) {
    if (typeof row !== "object" || row === null) continue;
    const { name, path, description, kind } = row as Record<string, unknown>;
    if (typeof name !== "string" || name.trim() === "") continue;
    rows.push({
      name: name.replace(/^\/+/, ""),
      path: typeof path === "string" ? path : "",
      description: typeof description === "string" ? description : "",
      kind: typeof kind === "string" ? kind : "command",
    });
  }
  return rows;
}

/** A local command as a menu item: skills in "Skills", the rest in "Commands". */
export function localCommandItem(command: LocalAgentCommand): SlashItem {
  const group: SlashGroup = isSkill(command) ? "Skills" : "Commands";
  return { id: `${group === "Skills" ? "skill" : "command"}:${command.path || command.name}`, name: command.name, group, description: command.description ?? "", path: command.path || undefined };
}

/**
 * The session's items followed by the local commands, merged by name: a local command the
 * session already lists lends it its description (and group) without a second row.
 */
export function mergeByName(session: readonly SlashItem[], local: readonly LocalAgentCommand[]): SlashItem[] {
  const merged = [...session];
  for (const command of local) {
    const item = localCommandItem(command);
    const index = merged.findIndex((candidate) => candidate.name.toLowerCase() === command.name.toLowerCase());
    if (index < 0) merged.push(item);
    else merged[index] = { ...merged[index], group: item.group, description: merged[index].description || item.description, path: merged[index].path ?? item.path };
  }
  return merged;
}

/**
 * The session's skills followed by the local skills (kind "skill" only), merged by path: one
 * row per skill file, the session's row winning.
 */
export function mergeSkillsByPath(session: readonly SlashItem[], local: readonly LocalAgentCommand[]): SlashItem[] {
  const merged = [...session];
  const known = new Set(session.map((item) => item.path).filter((path): path is string => path !== undefined));
  for (const command of local.filter(isSkill)) {
    if (command.path !== "" && known.has(command.path)) continue;
    known.add(command.path);
    merged.push({ ...localCommandItem(command), id: `skill:${command.path || command.name}` });
  }
  return merged;
}
