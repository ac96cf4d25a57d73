// The title bar's "AI" button, shown while an agent is installed: it shows or hides the agent
// column; with both agents a "Repo default" menu picks the repository's default agent.
import { useRef, useState } from "react";
import { Icon } from "../../common/icons";
import { useDismiss } from "../../common/useDismiss";
import type { AgentWorkspace } from "../workspace/agentWorkspaceTypes";
import { AgentMark } from "./agentIcons";
import "../../common/menu.css";
import "./column.css";

export const agentToggleTitle = (open: boolean) => (open ? "Hide agent panel" : "Show agent panel");

export function AgentTitleBarButton({ workspace }: { workspace: AgentWorkspace }) {
  const [menuOpen, setMenuOpen] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  useDismiss(panel, () => setMenuOpen(false), trigger.current, menuOpen);
  const { presentation } = workspace;
  if (!presentation.available) return null;
  const title = agentToggleTitle(workspace.columnOpen);
  return (
    <span className="agent-titlebar" data-window-interactive>
      <button
        type="button"
        className={`titlebar-button agent-toggle${workspace.columnOpen ? " active open" : ""}`}
        aria-label={title}
        title={title}
        aria-pressed={workspace.columnOpen}
        onClick={workspace.toggle}
      >
        AI
      </button>
      {presentation.options.length > 1 && (
        <>
          <button
            ref={trigger}
            type="button"
            className={`titlebar-button agent-default-options${menuOpen ? " active" : ""}`}
            aria-label="Repo default"
            title={presentation.defaultAgentLabel ? `Repo default: ${presentation.defaultAgentLabel}` : "Repo default"}
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            onClick={() => setMenuOpen(!menuOpen)}
          >
            <Icon name="chevronDown" />
          </button>
          {menuOpen && (
            <div ref={panel} className="floating-menu agent-titlebar-menu" role="menu" aria-label="Repo default">
              {presentation.options.map((option) => (
                <button
                  key={option.kind}
                  type="button"
                  role="menuitemradio"
                  aria-checked={presentation.defaultAgentKind === option.kind}
                  onClick={() => {
                    setMenuOpen(false);
                    workspace.selectDefaultAgent(option.kind);
                  }}
                >
                  <span className="agent-menu-check">{presentation.defaultAgentKind === option.kind && <Icon name="check" />}</span>
                  <AgentMark agent={option.kind} />
                  {option.label}
                </button>
              ))}
            </div>
          )}
        </>
      )}
    </span>
  );
}
