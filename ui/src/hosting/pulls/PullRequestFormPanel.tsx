// The create pull request form in the side panel: title, description, source and target
// branches, pushing a source GitHub lacks, and a creation whose uncertain outcome locks the form.
import { useCallback, useEffect, useState } from "react";
import { createHostingPullRequest, errorMessage, planWorkflowBranchPush, queryPullRequestCreationOptions } from "../../ipc";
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

  const load = useCallback(() => {
    setOptions({ state: "loading" });
    queryPullRequestCreationOptions({ provider: "github", repository }).then(
      (loaded) => {
        setOptions({ state: "loaded", options: loaded });
        setBase((current) => current || loaded.defaultBranch);
      },
      (failure: unknown) => setOptions({ state: "failed", error: errorMessage(failure) }),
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
  const enabled = canSubmit({ title, head, base, existing: existing !== null, pending, generating: false, uncertain: locked, sourceReady });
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
      setOutcome(creationOutcome(repository, { failure: errorMessage(failure), creationStarted }));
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
      {free[which] && <input type="text" aria-label={`${label} name`} value={value} disabled={!editable} spellCheck={false} onChange={(event) => set(event.currentTarget.value.trim())} />}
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
        <input type="text" value={title} required disabled={!editable} onChange={(event) => setTitle(limitedTitle(event.currentTarget.value))} />
      </label>
      <label>
        Description
        <textarea value={body} rows={6} disabled={!editable} onChange={(event) => setBody(event.currentTarget.value)} />
      </label>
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
          <p>{outcome.result.text}</p>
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
          <select aria-label="Pull request mode" value={draft ? "draft" : "ready"} disabled={!editable} onChange={(event) => setDraft(event.currentTarget.value === "draft")}>
            <option value="draft">Create draft pull request</option>
            <option value="ready">Create pull request</option>
          </select>
          {existing ? (
            <button type="button" className="primary" onClick={() => openOnGitHub(existing.url)}>
              {`Open #${existing.number} on GitHub`}
            </button>
          ) : (
            <button type="submit" className="primary" disabled={!enabled}>
              {draft ? "Create draft pull request" : "Create pull request"}
            </button>
          )}
        </div>
      )}
    </form>
  );
}
