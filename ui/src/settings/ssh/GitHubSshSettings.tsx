// The GitHub SSH settings: check that GitHub accepts the SSH connection and choose the key
// the application uses for it. Standalone in the settings' SSH section; in the setup wizard
// the wizard owns the check button and reads the view's progress.
import { useCallback, useEffect, useMemo, useReducer, useRef, type ReactNode } from "react";
import {
  checkSetupSsh,
  inlineFailureText,
  generateSetupSshKey,
  openDialog,
  openExternalUrl,
  querySetup,
  removeSetupSshKey,
  runtimePlatform,
  selectSetupSshKey,
} from "../../ipc";
import {
  browserFailure,
  checksAfterLoading,
  COPY_FAILED,
  COPY_NOTICE,
  createActionGate,
  deriveSshView,
  firstConnectionShell,
  GITHUB_ADD_KEY_URL,
  GITHUB_SSH_HOST,
  GITHUB_SSH_LOGIN,
  GITHUB_SSH_TEST_URL,
  INITIAL_SSH_VIEW,
  missingPublicKeyText,
  removeConfirmation,
  sourceLine,
  sshViewReducer,
  wizardReport,
  type SshAction,
  type WizardSshReport,
} from "./githubSsh";
import "./githubSsh.css";
import { windowDialogs } from "../../common/dialog/windowDialogs";

export interface GitHubSshSettingsProps {
  form: "standalone" | "wizard";
  // Wizard form: the view's progress on every change, and its check action (null when gone).
  onReport?: (report: WizardSshReport) => void;
  onCheckAction?: (check: (() => void) | null) => void;
}

function ExternalLinkIcon() {
  return (
    <svg className="ssh-icon" viewBox="0 0 16 16" aria-hidden="true">
      <path d="M9 2h5v5M14 2 7 9M12 9v4a1 1 0 0 1-1 1H3a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1h4" fill="none" stroke="currentColor" strokeWidth="1.5" />
    </svg>
  );
}

function CopyIcon({ copied }: { copied: boolean }) {
  return (
    <svg className="ssh-icon" viewBox="0 0 16 16" aria-hidden="true">
      {copied ? (
        <path d="m3 8 3 3 7-7" fill="none" stroke="currentColor" strokeWidth="1.8" />
      ) : (
        <path d="M5 5V3a1 1 0 0 1 1-1h7a1 1 0 0 1 1 1v7a1 1 0 0 1-1 1h-2M3 5h7a1 1 0 0 1 1 1v7a1 1 0 0 1-1 1H3a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1z" fill="none" stroke="currentColor" strokeWidth="1.3" />
      )}
    </svg>
  );
}

// A collapsible key card: its title opens it, or closes it when open.
function KeyCard({ title, open, onToggle, children }: { title: string; open: boolean; onToggle: () => void; children: ReactNode }) {
  return (
    <div className={`ssh-card${open ? " open" : ""}`}>
      <button type="button" className="ssh-card-title" aria-expanded={open} onClick={onToggle}>
        {title}
      </button>
      {open && <div className="ssh-card-body">{children}</div>}
    </div>
  );
}

export function GitHubSshSettings({ form, onReport, onCheckAction }: GitHubSshSettingsProps) {
  const [state, dispatch] = useReducer(sshViewReducer, INITIAL_SSH_VIEW);
  const gate = useMemo(() => createActionGate(), []);
  const alive = useRef(true);
  const derived = deriveSshView(state);
  const busy = state.action !== null;

  const run = useCallback(
    (action: SshAction, work: () => Promise<void>) =>
      gate.run(async () => {
        dispatch({ type: "started", action });
        try {
          await work();
        } catch (error) {
          if (alive.current) dispatch({ type: "failed", action, message: inlineFailureText(error) });
        } finally {
          if (alive.current) dispatch({ type: "finished" });
        }
      }),
    [gate],
  );

  const check = useCallback(
    () =>
      void run("ssh-check", async () => {
        dispatch({ type: "check-cleared" });
        const result = await checkSetupSsh();
        if (alive.current) dispatch({ type: "checked", result });
      }),
    [run],
  );

  useEffect(() => {
    alive.current = true;
    const release = gate.hold();
    void (async () => {
      try {
        const [setup, platform] = await Promise.all([querySetup(), runtimePlatform()]);
        if (!alive.current) return;
        dispatch({ type: "loaded", setup, os: platform.os });
        if (checksAfterLoading(form, setup)) {
          const result = await checkSetupSsh();
          if (alive.current) dispatch({ type: "checked", result });
        }
      } catch (error) {
        if (alive.current) dispatch({ type: "failed", action: "load", message: inlineFailureText(error) });
      } finally {
        release();
        if (alive.current) dispatch({ type: "finished" });
      }
    })();
    return () => {
      alive.current = false;
    };
  }, [form, gate]);

  useEffect(() => {
    onReport?.(wizardReport(state));
  }, [onReport, state]);

  useEffect(() => {
    if (!onCheckAction) return;
    onCheckAction(check);
    return () => onCheckAction(null);
  }, [onCheckAction, check]);

  const applySetup = (answer: Awaited<ReturnType<typeof querySetup>>) => {
    if (alive.current) dispatch({ type: "setup-applied", setup: answer });
  };
  const openPage = (url: string) => {
    openExternalUrl(url).catch(() => alive.current && dispatch({ type: "failed", action: "load", message: browserFailure(url) }));
  };

  const setup = state.setup;
  const selected = setup?.githubSshKey ?? null;
  const appKey = setup?.githubAppOwnedSshKeyPath ?? null;
  const authenticated = state.check?.authenticated === true;
  const showStatus = state.check !== null || selected !== null;
  const missingKey = missingPublicKeyText(state, derived);
  const publicKeyShown = derived.publicKey !== null && !state.changingKey;

  return (
    <section className="github-ssh" aria-label="GitHub SSH" aria-busy={busy}>
      <header className="github-ssh-heading">
        <h3>GitHub SSH</h3>
        <p>Review your GitHub connection and SSH key settings.</p>
      </header>
      {state.error && (
        <p className="ssh-error" role="alert">
          {state.error}
        </p>
      )}
      {state.info && (
        <p className="ssh-info" role="status">
          {state.info}
        </p>
      )}
      <p className="ssh-intro">
        Check access to {GITHUB_SSH_HOST} with your existing SSH setup, or choose a key for Vellumark. This applies
        to SSH remotes written as <code>{GITHUB_SSH_LOGIN}:owner/repo.git</code>. HTTPS remotes use your Git credential helper.
      </p>
      {showStatus && (
        <div className={`ssh-status${authenticated ? " success" : ""}`} role="status">
          {state.check && <p>{state.check.message}</p>}
          <p className="ssh-source">{sourceLine(state, derived)}</p>
        </div>
      )}
      {derived.keySetUp && (
        <button
          type="button"
          className="secondary"
          aria-expanded={state.changingKey}
          disabled={busy}
          onClick={() => dispatch({ type: "change-key-toggled" })}
        >
          {state.changingKey ? "Cancel key changes" : "Change key"}
        </button>
      )}
      {derived.keyOptionsShown && (
        <div className="ssh-key-options">
          <KeyCard
            title={appKey ? "Reuse a Vellumark key" : "Create a Vellumark key"}
            open={state.openOption === "create"}
            onToggle={() => dispatch({ type: "option-toggled", option: "create" })}
          >
                {appKey ? (
                  <code className="ssh-path">{appKey}</code>
                ) : (
                  <p>Creates an Ed25519 key without a passphrase in your .ssh folder, with access restricted to your user.</p>
                )}
                <div className="ssh-buttons">
                  <button
                    type="button"
                    className="primary"
                    disabled={busy}
                    onClick={() =>
                      void run("generate-key", async () =>
                        applySetup(appKey ? await selectSetupSshKey({ path: appKey }) : await generateSetupSshKey()),
                      )
                    }
                  >
                    {state.action === "generate-key" ? "Creating key…" : appKey ? "Use Vellumark key" : "Generate app-only key"}
                  </button>
                  {appKey && (
                    <button
                      type="button"
                      className="secondary danger"
                      disabled={busy}
                      onClick={() =>
                        void (async () => {
                          if (gate.running) return;
                          const asked = { title: "Remove Vellumark key", okLabel: "Remove key", destructive: true };
                          if (!(await windowDialogs.confirm(removeConfirmation(appKey), asked)) || gate.running) return;
                          void run("remove-key", async () => applySetup(await removeSetupSshKey()));
                        })()
                      }
                    >
                      Remove Vellumark key
                    </button>
                  )}
                </div>
          </KeyCard>
          <KeyCard
            title="Use existing key"
            open={state.openOption === "existing"}
            onToggle={() => dispatch({ type: "option-toggled", option: "existing" })}
          >
                <h4>Choose a private key for Vellumark</h4>
                <p className="ssh-help">
                  The key applies to Vellumark&apos;s direct connections to {GITHUB_SSH_HOST}. Keep system SSH setup for
                  host aliases or proxies. A passphrase-protected OpenSSH key must be unlocked in your SSH agent and have its matching
                  .pub file beside it. Changing this path only changes which key Vellumark selects; it does not delete key files.
                </p>
                <input
                  type="text"
                  className="ssh-path-field"
                  aria-label="SSH private key path"
                  placeholder="Full path to an existing private key"
                  value={state.keyPath}
                  disabled={busy}
                  onChange={(event) => dispatch({ type: "key-path", text: event.target.value })}
                />
                <div className="ssh-buttons">
                  <button
                    type="button"
                    className="secondary"
                    disabled={busy}
                    onClick={() =>
                      void run("browse-key", async () => {
                        const chosen = await openDialog({ title: "Choose an SSH private key" });
                        if (chosen && alive.current) dispatch({ type: "key-path", text: chosen });
                      })
                    }
                  >
                    Browse for key…
                  </button>
                  <button
                    type="button"
                    className="primary"
                    disabled={busy || state.keyPath.trim() === ""}
                    onClick={() => void run("select-key", async () => applySetup(await selectSetupSshKey({ path: state.keyPath })))}
                  >
                    Use this private key
                  </button>
                  {selected !== null && (
                    <button
                      type="button"
                      className="secondary"
                      disabled={busy}
                      onClick={() => void run("clear-key", async () => applySetup(await selectSetupSshKey({ path: "" })))}
                    >
                      Use system SSH setup
                    </button>
                  )}
                </div>
          </KeyCard>
        </div>
      )}
      {publicKeyShown && (
        <div className="ssh-public-key">
          <h4>{authenticated ? "Public key" : "Register the public key on GitHub"}</h4>
          {!authenticated && <p>Add this public key to GitHub, then check the connection.</p>}
          <button
            type="button"
            className="ssh-copy"
            aria-label="Copy SSH public key"
            title="Copy SSH public key"
            onClick={() =>
              void run("copy-key", async () => {
                try {
                  await navigator.clipboard.writeText(derived.publicKey ?? "");
                } catch {
                  throw new Error(COPY_FAILED);
                }
                if (alive.current) dispatch({ type: "notice", text: COPY_NOTICE });
              })
            }
          >
            <code>{derived.publicKey}</code>
            <CopyIcon copied={state.notice !== null} />
          </button>
          {state.notice && <p className="ssh-notice">{state.notice}</p>}
        </div>
      )}
      {missingKey && <p className="ssh-muted">{missingKey}</p>}
      {((form === "standalone" && setup !== null) || publicKeyShown) && (
        <div className="ssh-buttons">
          {publicKeyShown && (
            <button type="button" className="secondary" onClick={() => openPage(GITHUB_ADD_KEY_URL)}>
              Add key on GitHub <ExternalLinkIcon />
            </button>
          )}
          {form === "standalone" && (
            <button type="button" className="primary" disabled={busy} onClick={check}>
              {state.action === "ssh-check" ? "Checking GitHub access…" : "Check GitHub access"}
            </button>
          )}
        </div>
      )}
      {selected === null && !authenticated && (
        <details className="ssh-help-card">
          <summary>First connection or need help?</summary>
          <p>
            If GitHub&apos;s host key has not been trusted on this machine, open{firstConnectionShell(state.os)} and run the command
            below. Verify the displayed fingerprint against GitHub&apos;s official instructions before accepting it.
          </p>
          <pre>{`ssh -T ${GITHUB_SSH_LOGIN}`}</pre>
          <button type="button" className="secondary" onClick={() => openPage(GITHUB_SSH_TEST_URL)}>
            GitHub SSH instructions <ExternalLinkIcon />
          </button>
          <p>
            Successful GitHub authentication does not prove access to every private repository. Organization SSO may require
            authorizing the key separately.
          </p>
        </details>
      )}
    </section>
  );
}
