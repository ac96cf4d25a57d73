// The MCP servers card of a Claude tab as state: opened by "/mcp", its server list (loaded once
// the session is ready, that is neither starting nor sending), the chosen server, the action
// running and the notice after it. Actions typed with "/mcp" wait for the list.
import type { CommandWrappers } from "../../ipc/commandWrappers";
import { inlineFailureText } from "../../ipc/failurePresentation";
import {
  failedServers,
  findServer,
  MCP_ACCEPTED_TEXT,
  MCP_RECONNECTING_TEXT,
  MCP_UPDATED_TEXT,
  MCP_USAGE_TEXT,
  mcpServersOf,
  preselectedServer,
  unknownServerText,
  type McpAction,
  type McpCommand,
  type McpServer,
} from "./mcpServers";

export interface McpPanelState {
  open: boolean;
  servers: McpServer[] | null;
  loading: boolean;
  /** The list could not be loaded. */
  error: string | null;
  /** The last action failed. */
  actionError: string | null;
  selected: string | null;
  notice: string | null;
  busy: boolean;
  /** The session can answer now; the card waits for it otherwise. */
  ready: boolean;
}

export type McpCommands = Pick<CommandWrappers, "queryClaudeMcpServers" | "manageClaudeMcpServer">;

export const closedMcpPanel: McpPanelState = { open: false, servers: null, loading: false, error: null, actionError: null, selected: null, notice: null, busy: false, ready: false };

export class McpPanel {
  private current: McpPanelState = closedMcpPanel;
  /** A typed command that runs once the list is loaded. */
  private waiting: McpCommand | null = null;
  private wanted = false;
  private loads = 0;

  constructor(
    private readonly sessionId: string,
    private readonly commands: McpCommands,
    private readonly changed: (state: McpPanelState) => void,
  ) {}

  get state(): McpPanelState {
    return this.current;
  }

  /** "/mcp" and what follows it: the card opens and the command runs when it can. */
  command(command: McpCommand): void {
    this.set({ open: true, notice: command.kind === "usage" ? MCP_USAGE_TEXT : null });
    this.waiting = command.kind === "usage" || command.kind === "open" ? null : command;
    this.wanted = true;
    if (this.current.servers !== null && !this.current.loading) this.runWaiting();
    else void this.load();
  }

  /** The "/mcp " completions want the list. */
  wantList(): void {
    this.wanted = true;
    if (this.current.servers === null && this.current.error === null) void this.load();
  }

  /** Whether the session can answer: a list that waited for it is loaded now. */
  setReady(ready: boolean): void {
    if (ready === this.current.ready) return;
    this.set({ ready });
    if (ready && this.wanted && this.current.servers === null) void this.load();
  }

  close(): void {
    this.waiting = null;
    this.set({ open: false, notice: null });
  }

  select(name: string): void {
    this.set({ selected: name });
  }

  refresh(): Promise<void> {
    this.wanted = true;
    return this.load();
  }

  /** Reconnects (or enables, disables) the chosen server. */
  act(action: McpAction, name: string | null = this.current.selected): Promise<void> {
    if (name === null) return Promise.resolve();
    return this.manage([name], action, action === "reconnect" ? MCP_RECONNECTING_TEXT : MCP_UPDATED_TEXT);
  }

  /** Reconnects every server that is not connected. */
  reconnectDisconnected(): Promise<void> {
    const names = failedServers(this.current.servers ?? []).map((server) => server.name);
    return this.manage(names, "reconnect", MCP_ACCEPTED_TEXT);
  }

  private async manage(names: readonly string[], action: McpAction, notice: string): Promise<void> {
    if (names.length === 0 || this.current.busy) return;
    this.set({ busy: true, notice: null, actionError: null });
    try {
      for (const name of names) await this.commands.manageClaudeMcpServer({ sessionId: this.sessionId, name, action });
      this.set({ busy: false, notice });
    } catch (failure) {
      this.set({ busy: false, actionError: inlineFailureText(failure) });
    }
    await this.load();
  }

  private async load(): Promise<void> {
    if (!this.current.ready) return;
    const load = ++this.loads;
    this.set({ loading: true });
    try {
      const servers = mcpServersOf(await this.commands.queryClaudeMcpServers({ sessionId: this.sessionId }));
      if (load !== this.loads) return;
      const selected = this.current.selected !== null && findServer(servers, this.current.selected) ? this.current.selected : preselectedServer(servers);
      this.set({ servers, loading: false, selected, error: null });
      this.runWaiting();
    } catch (failure) {
      if (load === this.loads) this.set({ loading: false, error: inlineFailureText(failure) });
    }
  }

  private runWaiting(): void {
    const command = this.waiting;
    this.waiting = null;
    if (command === null || (command.kind !== "select" && command.kind !== "action")) return;
    const server = findServer(this.current.servers ?? [], command.name);
    if (!server) {
      this.set({ notice: unknownServerText(command.name) });
      return;
    }
    this.set({ selected: server.name });
    if (command.kind === "action") void this.act(command.action, server.name);
  }

  private set(patch: Partial<McpPanelState>): void {
    this.current = { ...this.current, ...patch };
    this.changed(this.current);
  }
}
