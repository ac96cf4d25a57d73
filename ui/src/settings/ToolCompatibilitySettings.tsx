// Settings → Tools: what the backend found of git, gh and the agents, with their checks.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Icon } from "../common/icons";
import type { ToolCompatibility } from "../ipc/generated/commandResults";
import { inlineFailureText, openExternalUrl, probeClaudeCompatibility, probeCodexCompatibility, probeGhCompatibility, queryToolCompatibility } from "../ipc";
import type { AgentName, AiSettings } from "../preferences/preferences";
import { setGithubCliAvailability } from "../setup/githubCliAvailability";
import { capabilityLabel, createRequestCounter, ghAvailableIn, installUrls, REFUSED_PATH_SUMMARY, settingsToolNames, summaryStatus, type ToolId } from "../setup/toolTexts";
import { Toggle } from "./SettingsRow";
import { ToolExecutablePathSetting } from "./ToolExecutablePathSetting";
import "../setup/setup.css";

type Check = "claude" | "codex" | "gh";

export function ToolCompatibilitySettings({
  aiSettings,
  setAiSettings,
  children,
}: {
  aiSettings: AiSettings;
  setAiSettings: (value: AiSettings) => void;
  children?: ReactNode;
}) {
  const [reports, setReports] = useState<ToolCompatibility[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [refreshes, setRefreshes] = useState(0);
  const [checking, setChecking] = useState<Check | null>(null);
  // The tools whose typed path was refused: their rows must not read as fine beside it.
  const [refusedPaths, setRefusedPaths] = useState<ReadonlySet<ToolId>>(new Set());
  const pathRefused = useCallback((tool: ToolId, refused: boolean) => {
    setRefusedPaths((before) => {
      if (before.has(tool) === refused) return before;
      const after = new Set(before);
      if (refused) after.add(tool);
      else after.delete(tool);
      return after;
    });
  }, []);
  const queries = useMemo(createRequestCounter, []);
  const settingsNow = useRef(aiSettings);
  settingsNow.current = aiSettings;

  // A refresh under the evidence rules forgets what was recorded, so only the button asks for
  // one; showing the section and changing the agents read what is known.
  const query = useCallback(
    (refresh: boolean) => {
      const request = queries.next();
      setReports(null);
      setError(null);
      queryToolCompatibility({ settings: settingsNow.current, refresh }).then(
        (answer) => {
          if (!queries.isNewest(request)) return;
          const list = answer;
          setReports(list);
          const available = ghAvailableIn(list);
          if (available !== undefined) setGithubCliAvailability(available);
        },
        () => {
          if (queries.isNewest(request)) setError("Could not inspect installed tools.");
        },
      );
    },
    [queries],
  );

  useEffect(() => query(false), [aiSettings, query]);
  useEffect(() => () => queries.invalidate(), [queries]);

  const refresh = () => {
    setRefreshes((count) => count + 1);
    query(true);
  };

  const check = (which: Check) => {
    if (checking) return;
    if (which !== "gh" && !aiSettings[which].enabled) return;
    const asked = settingsNow.current;
    const probe = which === "gh" ? probeGhCompatibility : which === "claude" ? probeClaudeCompatibility : probeCodexCompatibility;
    setError(null);
    setChecking(which);
    probe({ settings: asked })
      .then((answer) => {
        if (settingsNow.current === asked) setReports(answer);
      })
      .catch((failure) => {
        if (settingsNow.current === asked) setError(inlineFailureText(failure));
      })
      .finally(() => setChecking(null));
  };

  const card = (tool: ToolId) => (
    <ToolCard
      key={tool}
      tool={tool}
      report={reports?.find((entry) => entry.tool === tool)}
      error={error}
      aiSettings={aiSettings}
      setAiSettings={setAiSettings}
      checking={checking}
      onCheck={check}
      onError={setError}
      pathRefused={refusedPaths.has(tool)}
      pathSetting={
        tool === "git" || tool === "gh" ? (
          <ToolExecutablePathSetting tool={tool} refreshKey={refreshes} onSaved={refresh} onRefused={(refused) => pathRefused(tool, refused)} />
        ) : null
      }
    />
  );

  return (
    <section className="tool-compatibility" aria-label="Tool compatibility">
      <div className="tool-compatibility-head">
        <div>
          <h4>Installed tools</h4>
          <p className="muted">Manage local tools and expand a row for compatibility details.</p>
          <p className="muted small">Refresh checks executable paths and versions only</p>
        </div>
        <button type="button" className="secondary" disabled={checking !== null || (reports === null && error === null)} onClick={refresh}>
          <Icon name="refresh" /> Refresh
        </button>
      </div>
      {error && (
        <p className="setup-error" role="alert">
          {error}
        </p>
      )}
      {card("git")}
      {card("gh")}
      {children}
      {card("claude")}
      {card("codex")}
    </section>
  );
}

function ToolCard({
  tool,
  report,
  error,
  aiSettings,
  setAiSettings,
  checking,
  onCheck,
  onError,
  pathRefused,
  pathSetting,
}: {
  tool: ToolId;
  report: ToolCompatibility | undefined;
  error: string | null;
  aiSettings: AiSettings;
  setAiSettings: (value: AiSettings) => void;
  checking: Check | null;
  onCheck: (which: Check) => void;
  onError: (message: string) => void;
  pathRefused: boolean;
  pathSetting: ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  const agent = tool === "claude" || tool === "codex" ? (tool) : null;
  const enabled = agent ? aiSettings[agent].enabled : true;
  const summary = pathRefused ? REFUSED_PATH_SUMMARY : summaryStatus(tool, report, enabled, error);
  const name = settingsToolNames[tool];
  const detected = report?.status === "detected";
  return (
    <div className={`setup-card tool-card${open ? " open" : ""}`}>
      <button type="button" className="setup-card-heading" aria-expanded={open} onClick={() => setOpen(!open)}>
        <Icon name={open ? "chevronDown" : "chevronRight"} />
        <strong className="setup-card-name">{name}</strong>
        {enabled && report?.version && <span className="muted tool-card-version">{report.version}</span>}
        <span className={`tool-tone tone-${summary.tone}`}>{summary.text}</span>
      </button>
      {open && (
        <div className="setup-card-body">
          {pathSetting}
          {agent && <AgentControls agent={agent} name={name} aiSettings={aiSettings} setAiSettings={setAiSettings} />}
          {enabled && report?.path && (
            <p className="setup-card-facts">
              <code title={report.path}>{report.path}</code>
            </p>
          )}
          {enabled && report?.status === "version_unavailable" && <p className="setup-card-message">{report.message}</p>}
          {tool === "gh" && report?.status === "missing" && (
            <div className="tool-check">
              <button
                type="button"
                className="secondary"
                onClick={() => void openExternalUrl(installUrls.gh).catch(() => onError(`Could not open your browser. Install GitHub CLI at ${installUrls.gh}`))}
              >
                <Icon name="externalLink" /> Install GitHub CLI
              </button>
              <p className="muted">Install gh, sign in with gh auth login, then use Refresh.</p>
            </div>
          )}
          {tool === "claude" && enabled && detected && (
            <div className="tool-check">
              <button type="button" className="secondary" disabled={checking !== null} onClick={() => onCheck("claude")}>
                {checking === "claude" ? "Checking…" : "Check Claude handshake"}
              </button>
              <span className="muted">May use provider tokens</span>
              <button type="button" className="icon-button tool-info" aria-label="About Claude handshake check" aria-expanded={aboutOpen} onClick={() => setAboutOpen(!aboutOpen)}>
                i
              </button>
              {aboutOpen && (
                <p className="muted tool-about">
                  This check starts a temporary Claude Code session and uses provider tokens. It uses Haiku at low effort, disables tools, and does not save the
                  session. The exact user prompt is: <code>Reply with exactly OK.</code>
                </p>
              )}
            </div>
          )}
          {tool === "gh" && detected && (
            <div className="tool-check">
              <button type="button" className="secondary" disabled={checking !== null} onClick={() => onCheck("gh")}>
                {checking === "gh" ? "Checking…" : "Check GitHub CLI authentication"}
              </button>
              <p className="muted">The check asks github.com using your existing gh sign-in. It does not display or store your token.</p>
            </div>
          )}
          {tool === "codex" && enabled && detected && (
            <div className="tool-check">
              <button type="button" className="secondary" disabled={checking !== null} onClick={() => onCheck("codex")}>
                {checking === "codex" ? "Checking…" : "Check Codex handshake"}
              </button>
            </div>
          )}
          {enabled &&
            (report ? (
              <ul className="tool-capabilities">
                {report.capabilities.map((capability) => (
                  <li key={capability.id}>
                    <span className="tool-capability-label">{capability.label}</span>
                    <span className={`tool-tone tone-${capability.status}`} title={capability.detail}>
                      {capabilityLabel(capability.id, capability.status)}
                    </span>
                    <p className="muted tool-capability-detail">{capability.detail}</p>
                  </li>
                ))}
              </ul>
            ) : (
              <p className="muted">{error ?? "Checking installed tool…"}</p>
            ))}
        </div>
      )}
    </div>
  );
}

function AgentControls({ agent, name, aiSettings, setAiSettings }: { agent: AgentName; name: string; aiSettings: AiSettings; setAiSettings: (value: AiSettings) => void }) {
  const setting = aiSettings[agent];
  const [text, setText] = useState(setting.executablePath);
  useEffect(() => setText(setting.executablePath), [setting.executablePath]);
  const store = () => {
    if (text !== setting.executablePath) setAiSettings({ ...aiSettings, [agent]: { ...setting, executablePath: text } });
  };
  return (
    <div className="tool-agent-controls">
      <div className="setup-agent-toggle">
        <div>
          <strong>Enable {name}</strong>
          <p className="muted">{setting.enabled ? "Use the installed agent in Vellumark." : "Vellumark will not inspect or run this agent."}</p>
        </div>
        <Toggle label={`${name} enabled`} checked={setting.enabled} onChange={(enabled) => setAiSettings({ ...aiSettings, [agent]: { ...setting, enabled } })} />
      </div>
      <input
        aria-label={`${name} executable path`}
        placeholder={agent}
        disabled={!setting.enabled}
        spellCheck={false}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onBlur={store}
        onKeyDown={(event) => {
          if (event.key === "Enter") event.currentTarget.blur();
        }}
      />
    </div>
  );
}
