// The guided setup: detect the tools (step "tools"), then GitHub SSH (step "ssh").
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Icon } from "../common/icons";
import type { OnboardingState, ToolCompatibility } from "../ipc/generated/commandResults";
import { inlineFailureText, querySetup, queryToolCompatibility, runtimePlatform, setSetupToolPath } from "../ipc";
import { useAppSettingsContext } from "../shell/AppSettingsProvider";
import { GitHubSshSettings } from "../settings/ssh/GitHubSshSettings";
import type { WizardSshReport } from "../settings/ssh/githubSsh";
import { setGithubCliAvailability } from "./githubCliAvailability";
import { SetupToolCard } from "./SetupToolCard";
import { createRequestCounter, ghAvailableIn, gitUsable, SETUP_TOOLS, type ToolId } from "./toolTexts";

type Step = "tools" | "ssh";
type Pending = "detect" | "git" | "gh" | null;

const NOT_CHECKED: WizardSshReport = { busy: true, checked: false, authenticated: false };

export function SetupWizard({ onGitDetected, onClose }: { onGitDetected: () => void; onClose: () => void }) {
  const { aiSettings, setAiSettings } = useAppSettingsContext();
  const [step, setStep] = useState<Step>("tools");
  const [setup, setSetup] = useState<OnboardingState | null>(null);
  const [reports, setReports] = useState<ToolCompatibility[]>([]);
  const [os, setOs] = useState<string | null>(null);
  const [pending, setPending] = useState<Pending>("detect");
  const [error, setError] = useState<string | null>(null);
  // A refused path is shown under its own field, not at the top of the wizard.
  const [pathErrors, setPathErrors] = useState<Partial<Record<ToolId, string>>>({});
  const [ssh, setSsh] = useState<WizardSshReport>(NOT_CHECKED);
  const sshCheck = useRef<(() => void) | null>(null);
  const requests = useMemo(createRequestCounter, []);
  const acting = useRef(false);
  // The owner's callback changes with each of its renders; detection must not restart for that.
  const gitDetected = useRef(onGitDetected);
  gitDetected.current = onGitDetected;

  const takeReports = useCallback((answer: unknown) => {
    const list = Array.isArray(answer) ? (answer as ToolCompatibility[]) : [];
    setReports(list);
    const available = ghAvailableIn(list);
    if (available !== undefined) setGithubCliAvailability(available);
    if (gitUsable(list.find((report) => report.tool === "git"))) gitDetected.current();
  }, []);

  // Detection: whenever the wizard shows and whenever the agent preferences change.
  useEffect(() => {
    const request = requests.next();
    setPending("detect");
    setError(null);
    Promise.all([querySetup(), queryToolCompatibility({ settings: aiSettings, refresh: true }), runtimePlatform()])
      .then(([state, answer, platform]) => {
        if (!requests.isNewest(request)) return;
        setSetup(state);
        takeReports(answer);
        const named = (platform as { os?: unknown } | null)?.os;
        setOs(typeof named === "string" ? named : null);
      })
      .catch((failure) => {
        if (requests.isNewest(request)) setError(inlineFailureText(failure));
      })
      .finally(() => {
        if (requests.isNewest(request)) setPending(null);
      });
  }, [aiSettings, requests, takeReports]);

  useEffect(() => () => requests.invalidate(), [requests]);

  const act = useCallback(
    async (name: Exclude<Pending, null>, work: () => Promise<void>, onFailure: (message: string) => void = setError) => {
      if (acting.current) return;
      acting.current = true;
      const request = requests.next();
      setPending(name);
      setError(null);
      try {
        await work();
      } catch (failure) {
        if (requests.isNewest(request)) onFailure(inlineFailureText(failure));
      } finally {
        acting.current = false;
        if (requests.isNewest(request)) setPending(null);
      }
    },
    [requests],
  );

  const refresh = async () => {
    const [state, answer] = await Promise.all([querySetup(), queryToolCompatibility({ settings: aiSettings, refresh: true })]);
    setSetup(state);
    takeReports(answer);
  };

  const savePath = (tool: ToolId, path: string) => {
    if (tool === "claude" || tool === "codex") {
      setAiSettings({ ...aiSettings, [tool]: { ...aiSettings[tool], executablePath: path } });
      return;
    }
    if (acting.current) return;
    setPathErrors((before) => ({ ...before, [tool]: undefined }));
    void act(
      tool,
      async () => {
        setSetup(await setSetupToolPath({ tool, path }));
        await refresh();
      },
      (message) => setPathErrors((before) => ({ ...before, [tool]: message })),
    );
  };

  const busy = pending !== null || (step === "ssh" && ssh.busy);
  const forward = () => {
    if (step === "tools") {
      setSsh(NOT_CHECKED);
      setStep("ssh");
      return;
    }
    if (!ssh.checked) sshCheck.current?.();
    else onClose();
  };
  const forwardLabel =
    step === "tools"
      ? "Continue to GitHub SSH"
      : ssh.busy
        ? "Checking GitHub SSH…"
        : !ssh.checked
          ? "Check key"
          : ssh.authenticated
            ? "Finish setup"
            : "Continue without verified SSH";

  return (
    <div className="setup-wizard" aria-busy={busy}>
      <div className="setup-intro">
        <p>Detect installed tools and configure GitHub SSH.</p>
        <span className="muted">
          Step {step === "tools" ? 1 : 2} of 2 · {step === "tools" ? "Tools" : "GitHub SSH"}
        </span>
      </div>
      {error && (
        <p className="setup-error" role="alert">
          {error}
        </p>
      )}
      <div className="setup-step">
        {step === "tools" ? (
          <>
            <div className="setup-tools-head">
              <p className="muted">
                Expand a tool to set its path or see official installation instructions. After installing, use Refresh to detect tools and updated
                tool paths.
              </p>
              <button type="button" className="secondary" disabled={pending !== null} onClick={() => void act("detect", refresh)}>
                <Icon name="refresh" /> {pending === "detect" ? "Detecting tools…" : "Refresh tools"}
              </button>
            </div>
            {SETUP_TOOLS.map((tool) => {
              const agent = tool === "claude" || tool === "codex";
              const saved = agent ? aiSettings[tool].executablePath : ((tool === "git" ? setup?.gitPath : setup?.ghPath) ?? "");
              return (
                <SetupToolCard
                  key={tool}
                  tool={tool}
                  report={reports.find((report) => report.tool === tool)}
                  savedPath={saved}
                  pathError={pathErrors[tool]}
                  os={os}
                  pending={pending !== null}
                  agentEnabled={agent ? aiSettings[tool].enabled : undefined}
                  onAgentEnabled={agent ? (enabled) => setAiSettings({ ...aiSettings, [tool]: { ...aiSettings[tool], enabled } }) : undefined}
                  onSavePath={(path) => savePath(tool, path)}
                  onError={setError}
                />
              );
            })}
            <div className="setup-ssh-config">
              <strong>SSH configuration</strong>
              <p className="muted">
                {setup?.sshConfigPresent
                  ? "Found your existing .ssh/config. The next step checks GitHub access."
                  : "No .ssh/config found. A configuration file is optional; the next step helps set up GitHub access."}
              </p>
            </div>
          </>
        ) : (
          <GitHubSshSettings
            form="wizard"
            onReport={setSsh}
            onCheckAction={(check) => {
              sshCheck.current = check;
            }}
          />
        )}
      </div>
      <footer className="setup-footer">
        <span className="muted">Reopen from Settings → General → Setup.</span>
        <div className="setup-footer-buttons">
          <button type="button" className="secondary" disabled={busy} onClick={onClose}>
            {step === "tools" ? "Skip setup" : "Skip"}
          </button>
          {step === "ssh" && (
            <button type="button" className="secondary" disabled={busy} onClick={() => setStep("tools")}>
              Back
            </button>
          )}
          <button type="button" className="primary" disabled={busy} onClick={forward}>
            {forwardLabel}
          </button>
        </div>
      </footer>
    </div>
  );
}
