// What a Claude composer's "/" menu lists: "mcp" first, then the commands the session reported
// and the local commands and skills merged by name; while "/mcp " is typed, the MCP completions
// instead. Choosing an item puts "/" + its name and a blank in place of the typed query.
import { filterSlashItems, mergeByName, type LocalAgentCommand, type SlashItem, type SlashListing } from "../composer/slashItems";
import { isMcpCompletionQuery, MCP_MENU_EMPTY_TEXT, MCP_MENU_ITEM, MCP_MENU_LOADING_TEXT, mcpCompletions, mcpLoadFailedText, type McpServer } from "./mcpServers";

export const CLAUDE_SLASH_EMPTY_TEXT = "No matching commands or skills";
export const CLAUDE_SLASH_PREFIXES = ["mcp "] as const;

/** The session's commands (names, with or without a slash) as menu items. */
export function sessionCommandItems(commands: readonly string[]): SlashItem[] {
  const names = new Set<string>();
  for (const command of commands) {
    const name = command.replace(/^\/+/, "").trim();
    if (name !== "" && name.toLowerCase() !== MCP_MENU_ITEM.name) names.add(name);
  }
  return [...names].map((name) => ({ id: `command:${name}`, name, group: "Commands", description: "" }));
}

/** Every item of the menu before filtering. */
export function claudeSlashItems(sessionCommands: readonly string[], local: readonly LocalAgentCommand[]): SlashItem[] {
  const others = local.filter((command) => command.name.toLowerCase() !== MCP_MENU_ITEM.name);
  return [MCP_MENU_ITEM, ...mergeByName(sessionCommandItems(sessionCommands), others)];
}

export interface McpListState {
  servers: readonly McpServer[] | null;
  loading: boolean;
  error: string | null;
}

/** The menu for a query: the "/mcp " completions, or the filtered commands and skills. */
export function claudeSlashListing(query: string, all: readonly SlashItem[], localLoading: boolean, mcp: McpListState): SlashListing {
  if (isMcpCompletionQuery(query)) {
    const items = mcpCompletions(query, mcp.servers ?? []);
    if (mcp.error !== null && (mcp.servers ?? []).length === 0) return { items, loading: false, emptyText: mcpLoadFailedText(mcp.error) };
    return { items, loading: false, emptyText: mcp.loading ? MCP_MENU_LOADING_TEXT : MCP_MENU_EMPTY_TEXT };
  }
  return { items: filterSlashItems(all, query), loading: localLoading, emptyText: CLAUDE_SLASH_EMPTY_TEXT };
}

/** The composer's text after choosing an item for the typed query. */
export const chosenCommandText = (item: SlashItem): string => `/${item.name} `;
