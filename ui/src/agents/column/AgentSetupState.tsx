// What the agent column shows when its shortcut is pressed and no agent can run: each agent
// with its setup status ("Not found", or "Off" when turned off in the settings) and the setup
// screen one click away, so the shortcut never does nothing without saying why.
import { readAiSettings } from "../../preferences/preferences";
import { toolNames } from "../../setup/toolTexts";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { OPEN_SETUP_EVENT } from "../../shell/windowEvents";

export const SETUP_STATE_TITLE = "No coding agent is available";
export const SETUP_STATE_TEXT = "Install Claude Code or Codex, or set where to find it, to work with an agent here.";
export const OPEN_SETUP_LABEL = "Open setup";

const AGENTS: readonly AgentKind[] = ["claude", "codex"];

/** The status word of an agent that cannot run: turned off in the settings, else not found. */
export const unavailableStatus = (enabled: boolean): string => (enabled ? "Not found" : "Off");

export function AgentSetupState({ onClose }: { onClose: () => void }) {
  const settings = readAiSettings();
  return (
    <div className="agent-setup-state" role="region" aria-label={SETUP_STATE_TITLE}>
      <div className="agent-setup-heading">
        <h2>{SETUP_STATE_TITLE}</h2>
        <button type="button" className="agent-setup-close" aria-label="Hide agent panel" title="Hide agent panel" onClick={onClose}>
          ×
        </button>
      </div>
      <p>{SETUP_STATE_TEXT}</p>
      <ul className="agent-setup-tools">
        {AGENTS.map((agent) => (
          <li key={agent} data-agent={agent}>
            <span className="agent-setup-tool-name">{toolNames[agent]} · Optional</span>
            <span className="tool-tone tone-unverified">{unavailableStatus(settings[agent].enabled)}</span>
          </li>
        ))}
      </ul>
      <button type="button" className="primary agent-setup-open" onClick={() => window.dispatchEvent(new Event(OPEN_SETUP_EVENT))}>
        {OPEN_SETUP_LABEL}
      </button>
    </div>
  );
}
