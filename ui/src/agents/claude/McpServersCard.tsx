// The MCP servers card that "/mcp" opens: a server picker with each server's state, and the
// actions on the chosen one (Reconnect or Enable on ⌘1, reconnecting every failed one on ⌘2),
// with the notice or error of the last action. The conversation stays open meanwhile.
import { useEffect, useRef } from "react";
import type { McpPanelState } from "./mcpPanel";
import {
  failedServers,
  MCP_CARD_NOTE,
  MCP_CARD_TITLE,
  MCP_CHOOSE_TEXT,
  MCP_LOADING_TEXT,
  MCP_NONE_TEXT,
  MCP_WAITING_TEXT,
  mcpLoadFailedText,
  mcpServerEntry,
  mcpStatusLabel,
  mcpStatusNote,
  reconnectDisconnectedText,
  type McpAction,
} from "./mcpServers";
import { CARD_PRIORITY, promptShortcuts } from "./promptShortcuts";
import { ShortcutButton } from "./ShortcutButton";

interface Props {
  state: McpPanelState;
  onSelect(name: string): void;
  onAct(action: McpAction): void;
  onReconnectDisconnected(): void;
  onRefresh(): void;
  onClose(): void;
  focusComposer(): void;
}

export function McpServersCard({ state, onSelect, onAct, onReconnectDisconnected, onRefresh, onClose, focusComposer }: Props) {
  const card = useRef<HTMLElement>(null);
  useEffect(() => promptShortcuts.register({ root: () => card.current, priority: CARD_PRIORITY, focusComposer }), [focusComposer]);
  const servers = state.servers ?? [];
  const selected = servers.find((server) => server.name === state.selected) ?? null;
  const failed = failedServers(servers).length;
  const idle = state.ready && !state.busy && selected !== null;
  const placeholder = state.loading && servers.length === 0 ? MCP_LOADING_TEXT : servers.length === 0 ? MCP_NONE_TEXT : MCP_CHOOSE_TEXT;
  const note = selected ? mcpStatusNote(selected) : null;
  return (
    <section ref={card} className="claude-card claude-mcp-card" aria-label={MCP_CARD_TITLE}>
      <div className="claude-card-head">
        <h3 className="claude-card-title">{MCP_CARD_TITLE}</h3>
      </div>
      <p className="claude-card-text">{MCP_CARD_NOTE}</p>
      {!state.ready && <p className="claude-card-status">{MCP_WAITING_TEXT}</p>}
      <select aria-label="MCP server" value={selected?.name ?? ""} disabled={servers.length === 0} onChange={(event) => onSelect(event.target.value)}>
        <option value="" disabled>
          {placeholder}
        </option>
        {servers.map((server) => (
          <option key={server.name} value={server.name}>
            {mcpServerEntry(server)}
          </option>
        ))}
      </select>
      {selected && note && (
        <p className="claude-card-status">
          {mcpStatusLabel(selected.status)}
          {note}
        </p>
      )}
      <div className="claude-card-buttons">
        {selected?.status === "disabled" ? (
          <ShortcutButton digit={1} label="Enable" primary disabled={!idle} onClick={() => onAct("enable")} />
        ) : (
          <ShortcutButton digit={1} label="Reconnect" primary disabled={!idle} onClick={() => onAct("reconnect")} />
        )}
        {failed > 1 && <ShortcutButton digit={2} label={reconnectDisconnectedText(failed)} disabled={!state.ready || state.busy} onClick={onReconnectDisconnected} />}
        <button type="button" className="secondary small" onClick={onClose}>
          Close
        </button>
        <button type="button" className="secondary small" disabled={!state.ready || state.loading} onClick={onRefresh}>
          Refresh
        </button>
        <button type="button" className="secondary small" disabled={!idle || selected?.status === "disabled"} onClick={() => onAct("disable")}>
          Disable
        </button>
      </div>
      {state.notice && <p className="claude-card-status">{state.notice}</p>}
      {state.error && <p className="claude-card-error">{mcpLoadFailedText(state.error)}</p>}
      {state.actionError && <p className="claude-card-error">{state.actionError}</p>}
    </section>
  );
}
