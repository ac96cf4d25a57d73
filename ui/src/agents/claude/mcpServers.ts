// Claude's MCP servers in a tab: the states Claude Code reports and their labels, what "/mcp"
// typed in the composer asks for, and the completions the "/" menu offers while "/mcp " is typed.
import type { SlashItem } from "../composer/slashItems";

export interface McpServer {
  name: string;
  status: string;
}

export type McpAction = "reconnect" | "enable" | "disable";

export const MCP_CARD_TITLE = "MCP servers";
export const MCP_CARD_NOTE = "Reconnect servers in this Claude session after they come back online. The conversation stays open.";
export const MCP_USAGE_TEXT = "Use /mcp to choose a server, or /mcp followed by a server name.";
export const MCP_WAITING_TEXT = "Waiting for the Claude session to be ready…";
export const MCP_ACCEPTED_TEXT = "MCP action accepted. Current server states are shown below.";
export const MCP_RECONNECTING_TEXT = "Reconnection requested. Current server states are shown below.";
export const MCP_UPDATED_TEXT = "Server setting updated.";
export const MCP_LOADING_TEXT = "Loading servers…";
export const MCP_CHOOSE_TEXT = "Choose a server";
export const MCP_NONE_TEXT = "No servers loaded";
export const MCP_MENU_ITEM: SlashItem = { id: "command:mcp", name: "mcp", group: "Commands", description: "Reconnect and manage this session’s MCP servers" };

const ACTIONS: readonly McpAction[] = ["reconnect", "enable", "disable"];
const ACTION_NAMES: Record<McpAction, string> = { reconnect: "Reconnect", enable: "Enable", disable: "Disable" };

const STATUS_LABELS: Record<string, string> = {
  connected: "Connected",
  failed: "Not connected",
  pending: "Connecting",
  disabled: "Disabled",
  "needs-auth": "Sign-in required",
};

/** A server's state as the card names it; an unknown state reads as reported. */
export const mcpStatusLabel = (status: string): string => STATUS_LABELS[status] ?? status;

/** The select's entry of a server: its name, " — " and its state. */
export const mcpServerEntry = (server: McpServer): string => `${server.name} — ${mcpStatusLabel(server.status)}`;

/** The note a server that wants a sign-in adds. */
export const mcpStatusNote = (server: McpServer): string | null => (server.status === "needs-auth" ? ". Sign in to this server through Claude Code, then refresh." : null);

export const unknownServerText = (name: string): string => `Server “${name}” is not in this session. Choose a server from the list.`;
export const reconnectDisconnectedText = (count: number): string => `Reconnect disconnected (${count})`;
export const mcpLoadFailedText = (error: string): string => `Could not load MCP servers: ${error}. Send /mcp to open the server picker and retry.`;
export const MCP_MENU_LOADING_TEXT = "Loading MCP servers…";
export const MCP_MENU_EMPTY_TEXT = "No matching MCP servers. Send /mcp to open the server picker.";

/** The rows of a `query_claude_mcp_servers` answer that name a server. */
export function mcpServersOf(answer: unknown): McpServer[] {
  if (!Array.isArray(answer)) return [];
  return (answer as unknown[]).flatMap((row) => {
    const { name, status } = (row ?? {}) as { name?: unknown; status?: unknown };
    return typeof name === "string" && name !== "" ? [{ name, status: typeof status === "string" ? status : "" }] : [];
  });
}

/** The failed servers, which "Reconnect disconnected" reconnects. */
export const failedServers = (servers: readonly McpServer[]): McpServer[] => servers.filter((server) => server.status === "failed");

/** The server the card preselects: the first failed one, else the first. */
export const preselectedServer = (servers: readonly McpServer[]): string | null => (failedServers(servers)[0] ?? servers[0])?.name ?? null;

export type McpCommand =
  | { kind: "open" }
  | { kind: "select"; name: string }
  | { kind: "action"; action: McpAction; name: string }
  | { kind: "usage" };

/**
 * What a composer text starting with "/mcp" asks for (null for any other text): "/mcp" alone
 * opens the card, "/mcp" and a server name preselects it, "/mcp" with an action word and a name
 * runs the action; an action without a name or a text over several lines shows how to use it.
 */
export function parseMcpCommand(text: string): McpCommand | null {
  const trimmed = text.trim();
  const head = /^\/mcp(?=$|\s)/i.exec(trimmed);
  if (!head) return null;
  const rest = trimmed.slice(head[0].length);
  if (rest.includes("\n")) return { kind: "usage" };
  const words = rest.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return { kind: "open" };
  const action = ACTIONS.find((candidate) => candidate === words[0].toLowerCase());
  if (action === undefined) return words.length === 1 ? { kind: "select", name: words[0] } : { kind: "usage" };
  if (words.length === 1) return { kind: "usage" };
  return { kind: "action", action, name: words.slice(1).join(" ") };
}

/** A server named by the user, found by its exact name, else without regard to case. */
export function findServer(servers: readonly McpServer[], name: string): McpServer | null {
  return servers.find((server) => server.name === name) ?? servers.find((server) => server.name.toLowerCase() === name.toLowerCase()) ?? null;
}

/**
 * Whether a completion is a whole "/mcp" command (the picker, a server, an action on a server),
 * which choosing runs; an action word alone continues the completion.
 */
export const completesMcpCommand = (item: SlashItem): boolean => item.id === "mcp:open" || item.id.startsWith("mcp:server:") || /^mcp:[a-z]+:/.test(item.id);

/** Whether the menu's query is the "/mcp " completion (the word mcp and a blank). */
export const isMcpCompletionQuery = (query: string): boolean => /^mcp\s/.test(query);

const serverFits = (action: McpAction | null, server: McpServer): boolean => {
  if (action === "enable") return server.status === "disabled";
  if (action === "reconnect") return server.status !== "disabled";
  return true;
};

/**
 * The completions of a "/mcp " query ("mcp" and what follows, lower case): "mcp" itself, the
 * action words (which continue the completion) and the servers; after an action word only the
 * servers it can act on.
 */
export function mcpCompletions(query: string, servers: readonly McpServer[]): SlashItem[] {
  const rest = query.replace(/^mcp\s+/, "");
  const words = rest.split(/\s+/);
  const action = words.length > 1 ? (ACTIONS.find((candidate) => candidate === words[0]) ?? null) : null;
  if (action !== null) {
    const typed = words.slice(1).join(" ");
    return servers
      .filter((server) => serverFits(action, server) && server.name.toLowerCase().startsWith(typed))
      .map((server) => ({ id: `mcp:${action}:${server.name}`, name: `mcp ${action} ${server.name}`, group: "Commands", description: mcpStatusLabel(server.status) }));
  }
  if (words.length > 1) return [];
  const items: SlashItem[] = [];
  if (rest === "") items.push({ id: "mcp:open", name: "mcp", group: "Commands", description: "Open the server picker" });
  for (const candidate of ACTIONS) {
    if (candidate.startsWith(rest)) items.push({ id: `mcp:${candidate}`, name: `mcp ${candidate}`, group: "Commands", description: `${ACTION_NAMES[candidate]} a server in this session` });
  }
  for (const server of servers) {
    if (server.name.toLowerCase().startsWith(rest)) items.push({ id: `mcp:server:${server.name}`, name: `mcp ${server.name}`, group: "Commands", description: mcpStatusLabel(server.status) });
  }
  return items;
}
