// The create pull request form in the side panel: title, description, source and target
// branches, pushing a source GitHub lacks, the title and description an agent may write, and a
// creation whose uncertain outcome locks the form.
import { useCallback, useEffect, useRef, useState } from "react";
import { useAgentRequests } from "../../agents/requests/AgentRequestsProvider";
import { CONVERSATIONS_TAKE_REQUESTS, requestsPossible } from "../../agents/requests/liveConversations";
import type { AgentKind } from "../../agents/workspace/agentWorkspaceTypes";
import { Icon } from "../../common/icons";
import { createHostingPullRequest, inlineFailureText, planWorkflowBranchPush, queryPullRequestCreationOptions } from "../../ipc";
import { pushRemotesFor } from "../../ipc/hostingUrls";
import { workspace } from "../../store/workspace";
import { pushPlannedBranch } from "../branchPush";
import { openOnGitHub } from "../HostingSections";
import { hostingCache } from "../hostingService";
import { hostingViews, type PullRequestFormRequest } from "../hostingViews";
import {
  branchOptions,
  canSubmit,
  creationBranches,
  creationOutcome,
  existingPullRequest,
  isLocked,
  limitedTitle,
  OTHER_BRANCH,
  sourceMissingOnGitHub,
  type CreationOutcome,
} from "./pullRequestForm";
import type { PullRequestCreationOptions } from "./pullRequestDetailRecords";
import {
  CANCEL_PULL_REQUEST_LABEL,
  CANCEL_PULL_REQUEST_TITLE,
  GENERATE_PULL_REQUEST_LABEL,
  GENERATE_PULL_REQUEST_TITLE,
  generatePullRequestMessage,
  SESSION_REQUIRED_PULL_REQUEST_TEXT,
  type GenerationOutcome,
} from "./pullRequestGeneration";
import { repositoryAt } from "../repositoryAt";
import { FormLoadFailure, SideFormPanel } from "../SideFormPanel";

export function PullRequestFormPanel({ request, side }: { request: PullRequestFormRequest; side: "left" | "right" }) {
  const [pending, setPending] = useState(false);
  return (
    <SideFormPanel title="Create pull request" repository={request.repository} closeLabel="Close pull request form" side={side} busy={pending}>
      <PullRequestForm key={`${request.repository}:${request.currentBranch}`} request={request} pending={pending} setPending={setPending} />
    </SideFormPanel>
  );
}

type Options = { state: "loading" } | { state: "failed"; error: string } | { state: "loaded"; options: PullRequestCreationOptions };

function PullRequestForm({ request, pending, setPending }: { request: PullRequestFormRequest; pending: boolean; setPending(value: boolean): void }) {
  const { repository, path } = request;
  const [options, setOptions] = useState<Options>({ state: "loading" });
  const [title, setTitle] = useState("");
  const [body, setBody] = useState("");
  const [head, setHead] = useState(request.currentBranch);
  const [base, setBase] = useState("");
  const [free, setFree] = useState({ head: false, base: false });
  const [pushFirst, setPushFirst] = useState(true);
  const [pushed, setPushed] = useState<string[]>([]);
  const [draft, setDraft] = useState(true);
  const [status, setStatus] = useState<string | null>(null);
  const [outcome, setOutcome] = useState<CreationOutcome | null>(null);
  const generation = usePullRequestGeneration(path);

  const load = useCallback(() => {
    setOptions({ state: "loading" });
    queryPullRequestCreationOptions({ provider: "github", repository }).then(
      (loaded) => {
        setOptions({ state: "loaded", options: loaded });
        setBase((current) => current || loaded.defaultBranch);
      },
      (failure: unknown) => setOptions({ state: "failed", error: inlineFailureText(failure) }),
    );
  }, [repository]);
  useEffect(load, [load]);

  // A finished form goes once the history selection moves on.
  const done = outcome?.phase === "done";
  useEffect(() => {
    if (!done) return;
    const selected = workspace.getState().selection;
    return workspace.subscribe(() => {
      if (workspace.getState().selection !== selected) hostingViews.closeForm();
    });
  }, [done]);

  if (options.state === "failed") {
    return <FormLoadFailure error={options.error} onRetry={load} />;
  }
  if (options.state === "loading") return <p className="hosting-form-body sidebar-note"> Loading branches and open pull requests…</p>;

  const listed = options.options;
  const names = creationBranches(listed, pushed);
  const existing = existingPullRequest(listed, head, base);
  const missing = sourceMissingOnGitHub(listed, head, pushed);
  const pushRemote = pushRemotesFor(repositoryAt(path)?.remotes ?? [], "github", repository)[0];
  const locked = isLocked(outcome);
  const sourceReady = !missing || (pushFirst && pushRemote !== undefined);
  const enabled = canSubmit({ title, head, base, existing: existing !== null, pending, generating: generation.running, uncertain: locked, sourceReady });
  const editable = !pending && !locked;

  const submit = async () => {
    if (!enabled) return;
    setPending(true);
    setOutcome(null);
    let creationStarted = false;
    try {
      if (missing) {
        const remote = pushRemote;
        if (!remote) throw new Error("No local push remote matches this GitHub repository.");
        setStatus("Pushing local branch…");
        const plan = await planWorkflowBranchPush({ path, branch: head, remote });
        if (!plan) throw new Error(`Local branch ${head} is unavailable. Choose an existing local branch to push.`);
        if (plan.needsPush) await pushPlannedBranch(path, plan);
        setPushed((current) => [...current, head]);
        setStatus(null);
      }
      creationStarted = true;
      const created = await createHostingPullRequest({ provider: "github", repository, input: { head, base, title: title.trim(), body, draft } });
      setOutcome(creationOutcome(repository, { created }));
      request.onCreated?.();
    } catch (failure) {
      setOutcome(creationOutcome(repository, { failure: inlineFailureText(failure), creationStarted }));
    } finally {
      setStatus(null);
      setPending(false);
      if (creationStarted) hostingCache.load("github", repository, true).catch(() => undefined);
    }
  };

  const branchSelect = (which: "head" | "base", label: string, value: string, set: (value: string) => void) => (
    <label>
      {label}
      <select
        value={free[which] ? OTHER_BRANCH : value}
        disabled={!editable}
        onChange={(event) => {
          generation.stop();
          const chosen = event.currentTarget.value;
          const other = chosen === OTHER_BRANCH;
          setFree((current) => ({ ...current, [which]: other }));
          set(other ? "" : chosen);
        }}
      >
        {branchOptions(names, value, listed.branchesComplete).map((entry) => (
          <option key={entry.value} value={entry.value}>
            {entry.label}
          </option>
        ))}
      </select>
      {free[which] && (
        <input
          type="text"
          aria-label={`${label} name`} value={value} disabled={!editable} spellCheck={false} onChange={(event) => {
            generation.stop();
            set(event.currentTarget.value.trim());
          }}
        />
      )}
    </label>
  );

  return (
    <form
      className="hosting-form-body"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <label>
        Title
        <input type="text" value={title} required disabled={!editable} onChange={(event) => {
            generation.stop();
            setTitle(limitedTitle(event.currentTarget.value));
          }} />
      </label>
      <label>
        Description
        <textarea value={body} rows={6} disabled={!editable} onChange={(event) => {
            generation.stop();
            setBody(event.currentTarget.value);
          }}
        />
      </label>
      {generation.available && (
        <GenerationControls
          generation={generation}
          disabled={!editable || pending}
          start={(agent) =>
            generation.start({ repositoryPath: path, repository, sourceBranch: head, targetBranch: base, defaultSessionAgent: agent }, (message) => {
              setTitle(limitedTitle(message.title));
              setBody(message.description);
            })
          }
        />
      )}
      {branchSelect("head", "Source branch", head, setHead)}
      {branchSelect("base", "Merge into", base, setBase)}
      {head !== "" && head === base && <p className="hosting-form-note">Choose a target branch different from the source branch.</p>}
      {!listed.pullRequestsComplete && <p className="hosting-form-note">Some open pull requests are outside this list. GitHub is checked again before creation.</p>}
      {missing &&
        (pushRemote ? (
          <label className="hosting-form-check">
            <input type="checkbox" checked={pushFirst} disabled={!editable} onChange={(event) => setPushFirst(event.currentTarget.checked)} />
            Push local branch first
          </label>
        ) : (
          <p className="hosting-form-note">A local checkout with a push remote for this GitHub repository is required to publish this branch.</p>
        ))}
      {existing && <p className="hosting-form-note">{`Pull request #${existing.number} already exists from ${head} to ${base}.`}</p>}
      {status && (
        <p className="sidebar-note" role="status">
          {status}
        </p>
      )}
      {outcome && outcome.phase !== "done" && (
        <p className="hosting-form-error" role="alert">
          {outcome.message}
        </p>
      )}
      {outcome?.phase === "uncertain" && (
        <div className="hosting-form-actions">
          <button type="button" className="secondary" onClick={() => openOnGitHub(outcome.checkUrl)}>
            Check pull requests on GitHub
          </button>
        </div>
      )}
      {outcome?.phase === "done" ? (
        <div className="hosting-form-result" role="status">
          <p>
            <Icon name="check" />
            {outcome.result.text}
          </p>
          <div className="hosting-form-actions">
            <button type="button" className="secondary" onClick={() => openOnGitHub(outcome.result.url)}>
              {outcome.result.openLabel}
            </button>
            <button type="button" className="primary" onClick={hostingViews.closeForm}>
              Done
            </button>
          </div>
        </div>
      ) : (
        <div className="hosting-form-actions">
          {pending && <span className="spinner" aria-hidden="true" />}
          {existing ? (
            <button type="button" className="primary" onClick={() => openOnGitHub(existing.url)}>
              {`Open #${existing.number} on GitHub`}
            </button>
          ) : (
            <CreateModeSplitButton draft={draft} enabled={enabled} editable={editable} onDraftChange={setDraft} />
          )}
        </div>
      )}
    </form>
  );
}

const CREATE_MODES = [
  { draft: true, label: "Create draft pull request" },
  { draft: false, label: "Create pull request" },
] as const;

// The submit button names the chosen mode; its arrow opens the other one.
function CreateModeSplitButton({ draft, enabled, editable, onDraftChange }: { draft: boolean; enabled: boolean; editable: boolean; onDraftChange(draft: boolean): void }) {
  const [open, setOpen] = useState(false);
  const group = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const away = (event: PointerEvent) => {
      if (!group.current?.contains(event.target as Node)) setOpen(false);
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      setOpen(false);
      group.current?.querySelector<HTMLButtonElement>(".split-button-arrow")?.focus();
    };
    document.addEventListener("pointerdown", away, true);
    document.addEventListener("keydown", escape, true);
    return () => {
      document.removeEventListener("pointerdown", away, true);
      document.removeEventListener("keydown", escape, true);
    };
  }, [open]);
  return (
    <div className="split-button" ref={group}>
      <button type="submit" className="primary" disabled={!enabled}>
        {draft ? CREATE_MODES[0].label : CREATE_MODES[1].label}
      </button>
      <button
        type="button"
        className="primary split-button-arrow"
        aria-label="Pull request mode"
        aria-haspopup="menu"
        aria-expanded={open}
        title="Pull request mode"
        disabled={!editable}
        onClick={() => setOpen((current) => !current)}
      >
        <Icon name="chevronDown" />
      </button>
      {open && (
        <div className="split-button-menu" role="menu" aria-label="Pull request mode">
          {CREATE_MODES.map((mode) => (
            <button
              key={mode.label}
              type="button"
              role="menuitemradio"
              aria-checked={mode.draft === draft}
              autoFocus={mode.draft === draft}
              onClick={() => {
                onDraftChange(mode.draft);
                setOpen(false);
              }}
            >
              <span className="split-button-mark" aria-hidden="true">
                {mode.draft === draft && <Icon name="check" />}
              </span>
              {mode.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

interface Generation {
  available: boolean;
  running: boolean;
  outcome: GenerationOutcome | null;
  start(input: Parameters<typeof generatePullRequestMessage>[1], fill: (message: { title: string; description: string }) => void): void;
  /** Cancels a running generation (any edit of the form does). */
  stop(): void;
  dismiss(): void;
}

// The agent requests of the window write the message; the form keeps what came of the last try.
function usePullRequestGeneration(path: string): Generation {
  const requests = useAgentRequests();
  const [running, setRunning] = useState(false);
  const [outcome, setOutcome] = useState<GenerationOutcome | null>(null);
  const runningRef = useRef(false);
  // The requests object is made again with every render of the agent workspace; only the form
  // going away (or another repository) cancels.
  const requestsRef = useRef(requests);
  requestsRef.current = requests;
  const stop = useCallback(() => {
    if (runningRef.current) requestsRef.current?.messages.cancel(path);
  }, [path]);
  useEffect(() => stop, [stop]);
  return {
    available: requests !== null && requestsPossible(requests.workspace.availableAgents, CONVERSATIONS_TAKE_REQUESTS),
    running,
    outcome,
    stop,
    dismiss: () => setOutcome(null),
    start(input, fill) {
      if (!requests || runningRef.current) return;
      runningRef.current = true;
      setRunning(true);
      setOutcome(null);
      void generatePullRequestMessage((asked) => requests.messages.generatePullRequestMessage(asked), input).then((next) => {
        runningRef.current = false;
        setRunning(false);
        if (next.kind === "filled") fill(next);
        setOutcome(next.kind === "filled" || next.kind === "cancelled" ? null : next);
      });
    },
  };
}

function GenerationControls({ generation, disabled, start }: { generation: Generation; disabled: boolean; start(agent: AgentKind | null): void }) {
  const { outcome } = generation;
  return (
    <>
      <div className="hosting-form-actions">
        {generation.running ? (
          <button type="button" className="secondary" aria-label={CANCEL_PULL_REQUEST_LABEL} title={CANCEL_PULL_REQUEST_TITLE} onClick={generation.stop}>
            <span className="spinner" aria-hidden="true" /> {CANCEL_PULL_REQUEST_LABEL}
          </button>
        ) : (
          <button type="button" className="secondary" title={GENERATE_PULL_REQUEST_TITLE} disabled={disabled} onClick={() => start(null)}>
            {GENERATE_PULL_REQUEST_LABEL}
          </button>
        )}
      </div>
      {outcome?.kind === "chooseAgent" && (
        <div className="hosting-form-note" role="group" aria-label="Default agent session">
          <p>{SESSION_REQUIRED_PULL_REQUEST_TEXT}</p>
          <div className="hosting-form-actions">
            {outcome.agents.map((choice) => (
              <button key={choice.agent} type="button" className="primary small" onClick={() => start(choice.agent)}>
                {choice.label}
              </button>
            ))}
            <button type="button" className="secondary small" onClick={generation.dismiss}>
              Cancel
            </button>
          </div>
        </div>
      )}
      {outcome?.kind === "failed" && (
        <p className="hosting-form-error" role="alert">
          {outcome.message}
        </p>
      )}
    </>
  );
}
