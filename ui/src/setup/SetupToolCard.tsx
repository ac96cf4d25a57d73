// One tool of the setup's "tools" step: status, path form, agent toggle and install hints.
import { useState } from "react";
import { Icon } from "../common/icons";
import type { ToolCompatibility } from "../ipc/generated/commandResults";
import { openExternalUrl } from "../ipc";
import { Toggle } from "../settings/SettingsRow";
import { browserFailure, installInstructions, installUrls, setupCardStatus, toolNames, type ToolId } from "./toolTexts";

export interface SetupToolCardProps {
  tool: ToolId;
  report: ToolCompatibility | undefined;
  savedPath: string;
  /** Why the path typed last was refused. */
  pathError?: string;
  os: string | null;
  pending: boolean;
  agentEnabled?: boolean;
  onSavePath: (path: string) => void;
  onAgentEnabled?: (enabled: boolean) => void;
  onError: (message: string) => void;
}

export function SetupToolCard(props: SetupToolCardProps) {
  const { tool, report, savedPath, os, pending } = props;
  const [open, setOpen] = useState(false);
  const status = setupCardStatus(report, props.pathError !== undefined);
  const name = toolNames[tool];
  const agent = tool === "claude" || tool === "codex";
  return (
    <section className={`setup-card${open ? " open" : ""}`} aria-label={name}>
      <button type="button" className="setup-card-heading" data-card-heading aria-expanded={open} onClick={() => setOpen(!open)}>
        <Icon name={open ? "chevronDown" : "chevronRight"} />
        <span className="setup-card-name">
          {name} · {tool === "git" ? "Required" : "Optional"}
        </span>
        <span className={`tool-tone tone-${status.tone}`}>{status.text}</span>
      </button>
      {open && (
        <div className="setup-card-body">
          {report?.path && (
            <p className="setup-card-facts">
              <code>{report.path}</code>
              {report.version && <span className="muted"> {report.version}</span>}
            </p>
          )}
          {report?.status === "version_unavailable" && <p className="setup-card-message">{report.message}</p>}
          <PathForm
            key={savedPath}
            tool={tool}
            name={name}
            savedPath={savedPath}
            placeholder={report?.path ?? tool}
            pending={pending}
            error={props.pathError}
            onSave={props.onSavePath}
          />
          {agent && (
            <div className="setup-agent-toggle">
              <div>
                <strong>Enable {name}</strong>
                <p className="muted">Use the installed agent in Vellumark.</p>
              </div>
              <Toggle label={`Enable ${name}`} checked={props.agentEnabled ?? true} disabled={pending} onChange={(value) => props.onAgentEnabled?.(value)} />
            </div>
          )}
          <button
            type="button"
            className="secondary setup-install-link"
            onClick={() => {
              openExternalUrl(installUrls[tool]).catch(() => props.onError(browserFailure(installUrls[tool])));
            }}
          >
            <Icon name="externalLink" /> Official installation instructions
          </button>
          <pre className="setup-instructions">{installInstructions(tool, os).join("\n")}</pre>
        </div>
      )}
    </section>
  );
}

function PathForm({
  tool,
  name,
  savedPath,
  placeholder,
  pending,
  error,
  onSave,
}: {
  tool: ToolId;
  name: string;
  savedPath: string;
  placeholder: string;
  pending: boolean;
  error: string | undefined;
  onSave: (path: string) => void;
}) {
  const [text, setText] = useState(savedPath);
  const errorId = `setup-path-${tool}-error`;
  return (
    <form
      className="setup-path-form"
      onSubmit={(event) => {
        event.preventDefault();
        onSave(text.trim());
      }}
    >
      <fieldset disabled={pending}>
        <label htmlFor={`setup-path-${tool}`}>Executable path</label>
        <p className="muted">Leave empty to detect automatically. Use the full path to an executable.</p>
        <div className="setup-path-row">
          <input
            id={`setup-path-${tool}`}
            name="path"
            aria-label={`${name} executable path`}
            value={text}
            placeholder={placeholder}
            spellCheck={false}
            aria-invalid={error !== undefined}
            aria-describedby={error !== undefined ? errorId : undefined}
            onChange={(event) => setText(event.target.value)}
          />
          <button type="submit" className="secondary">
            Save path
          </button>
        </div>
        {error !== undefined && (
          <p id={errorId} className="setup-field-error" role="alert">
            {error}
          </p>
        )}
      </fieldset>
    </form>
  );
}
