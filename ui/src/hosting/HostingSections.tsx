// The sidebar's "Pull requests" and "Actions" sections of a GitHub repository, with their
// menus and the cancel confirmation.
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { cancelHostingWorkflowRun, inlineFailureText, openHostingUrl } from "../ipc";
import { Icon } from "../common/icons";
import { FloatingMenu } from "../common/FloatingMenu";
import { Modal } from "../common/Modal";
import { readPinnedHostingWorkflows, writePinnedHostingWorkflows } from "../preferences/preferences";
import { workspace } from "../store/workspace";
import { emptySectionText, expandedRows, latestRunAddress, orderedWorkflows, runTone, workflowControl, workflowStateText } from "./actionsModel";
import { hostingKey } from "./hostingCache";
import type { HostingWorkflow, WorkflowRun } from "./hostingRecords";
import { knownManualDispatch } from "./hostingService";
import { hostingViews } from "./hostingViews";
import { pendingActions } from "./pendingActions";
import { mergedPullRequests } from "./pulls/pullRequestService";
import { pullRequestTables } from "./pulls/pullRequestTables";
import type { HostingRepositoryState } from "./useHostingRepository";
import { browserReachable, showFileInBrowser } from "../review/fileBrowser/showInBrowser";
import { dateText } from "../common/shownDates";
import "./hosting.css";
import { PINNED_HOSTING_WORKFLOWS_EVENT } from "../shell/windowEvents";

const shortDate = (text: string) => dateText(new Date(text));

export function openOnGitHub(url: string | null | undefined) {
  if (!url) return;
  openHostingUrl(url).catch((failure: unknown) => workspace.setError(inlineFailureText(failure)));
}

export function copyLink(url: string | null | undefined) {
  if (url) void navigator.clipboard?.writeText(url).catch(() => undefined);
}

// Opens the repository's pull-request table over its graph pane.
export function RepositoryPullRequestsButton({ hosting, path }: { hosting: HostingRepositoryState; path: string }) {
  const repository = hosting.repository;
  if (!repository) return null;
  return (
    <button type="button" className="icon-button small" aria-label="Open repository pull requests" title="Open repository pull requests" onClick={() => pullRequestTables.openRepository({ path, repository })}>
      <Icon name="pullRequests" />
    </button>
  );
}

// The refresh button forces the hosting load and the merged pull requests' load with it.
function refreshHosting(hosting: HostingRepositoryState): void {
  hosting.load(true);
  if (hosting.repository) void mergedPullRequests.load(hosting.repository, true);
}

export function HostingRefreshButton({ hosting }: { hosting: HostingRepositoryState }) {
  if (!hosting.repository) return null;
  const label = `Refresh hosting data for ${hosting.repository}`;
  return (
    <button type="button" className="icon-button small" aria-label={label} title={label} disabled={hosting.loading} onClick={() => refreshHosting(hosting)}>
      <Icon name="refresh" />
    </button>
  );
}

function SectionNote({ hosting, kind }: { hosting: HostingRepositoryState; kind: "pulls" | "actions" }) {
  const text = emptySectionText(kind, {
    hasGithub: hosting.repository !== null,
    hasGitlab: hosting.hasGitlab,
    error: hosting.error,
    loading: hosting.loading,
    hasData: hosting.snapshot !== null,
  });
  if (text === null) return null;
  return <p className={`sidebar-note${hosting.snapshot === null && hosting.error === text ? " error" : ""}`}>{text}</p>;
}

interface MenuState {
  x: number;
  y: number;
  items: { label: string; disabled?: boolean; title?: string; run(): void }[];
}

function ContextMenu({ menu, onClose }: { menu: MenuState; onClose(): void }) {
  useEffect(() => {
    window.addEventListener("blur", onClose);
    return () => window.removeEventListener("blur", onClose);
  }, [onClose]);
  return (
    <FloatingMenu className="hosting-menu" style={{ left: menu.x, top: menu.y }} onDismiss={onClose} focus="first">
      {menu.items.map((item) => (
        <button
          key={item.label}
          type="button"
          role="menuitem"
          disabled={item.disabled}
          title={item.title}
          onClick={() => {
            onClose();
            item.run();
          }}
        >
          {item.label}
        </button>
      ))}
    </FloatingMenu>
  );
}

export function PullRequestsSection({ hosting }: { hosting: HostingRepositoryState }) {
  const [menu, setMenu] = useState<MenuState | null>(null);
  const pulls = hosting.snapshot?.pullRequests;
  if (!pulls) return <SectionNote hosting={hosting} kind="pulls" />;
  return (
    <>
      {hosting.error && <p className="sidebar-note error">{hosting.error}</p>}
      {pulls.length === 0 ? (
        <p className="sidebar-note">No open pull requests.</p>
      ) : (
        <ul className="reference-list two-line" aria-label="Pull requests">
          {pulls.map((pull) => (
            <li
              key={pull.number}
              data-pull-request={pull.number}
              title={`${pull.author} · ${pull.branch} · created ${shortDate(pull.createdAt)}`}
              onContextMenu={(event) => {
                event.preventDefault();
                setMenu({
                  x: event.clientX,
                  y: event.clientY,
                  items: [
                    { label: "Open on GitHub", run: () => openOnGitHub(pull.url) },
                    { label: "Copy link", run: () => copyLink(pull.url) },
                  ],
                });
              }}
            >
              <span className="hosting-row-text">
                <span className="reference-name">{`#${pull.number} ${pull.title}`}</span>
                <span className="reference-detail">{`${pull.author} · ${shortDate(pull.createdAt)}${pull.draft ? " · Draft" : ""}`}</span>
              </span>
              <button type="button" className="icon-button small" aria-label={`Open pull request #${pull.number} on GitHub`} title={`Open pull request #${pull.number} on GitHub`} onClick={() => openOnGitHub(pull.url)}>
                <Icon name="externalLink" />
              </button>
            </li>
          ))}
        </ul>
      )}
      {menu && <ContextMenu menu={menu} onClose={() => setMenu(null)} />}
    </>
  );
}

function usePinnedWorkflows(repository: string | null): number[] {
  const [pinned, setPinned] = useState(() => readPinnedHostingWorkflows());
  useEffect(() => {
    const update = () => setPinned(readPinnedHostingWorkflows());
    window.addEventListener(PINNED_HOSTING_WORKFLOWS_EVENT, update);
    return () => window.removeEventListener(PINNED_HOSTING_WORKFLOWS_EVENT, update);
  }, []);
  return repository ? (pinned[`github:${repository}`] ?? []) : [];
}

function togglePin(repository: string, workflowId: number) {
  const all = readPinnedHostingWorkflows();
  const key = `github:${repository}`;
  const current = all[key] ?? [];
  writePinnedHostingWorkflows({ ...all, [key]: current.includes(workflowId) ? current.filter((id) => id !== workflowId) : [...current, workflowId] });
}

const expandedByRepository = new Map<string, Set<number>>();

function StatusDot({ tone }: { tone: string }) {
  return <span className={`hosting-dot tone-${tone}`} aria-hidden="true" />;
}

interface CancelTarget {
  workflow: HostingWorkflow;
  run: WorkflowRun;
}

export function ActionsSection({ hosting, path, currentBranch }: { hosting: HostingRepositoryState; path: string; currentBranch: string | null }) {
  const repository = hosting.repository;
  const pinned = usePinnedWorkflows(repository);
  const [expanded, setExpanded] = useState<ReadonlySet<number>>(() => new Set(repository ? expandedByRepository.get(repository) : []));
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [cancelling, setCancelling] = useState<CancelTarget | null>(null);
  useEffect(() => {
    setExpanded(new Set(repository ? expandedByRepository.get(repository) : []));
    setMenu(null);
    setCancelling(null);
  }, [repository]);
  const workflows = hosting.snapshot?.workflows;
  if (!repository || !workflows) return <SectionNote hosting={hosting} kind="actions" />;
  const key = hostingKey("github", repository);
  const now = hosting.now;

  const setOpen = (id: number, open: boolean) => {
    const next = new Set(expandedByRepository.get(repository));
    if (open) next.add(id);
    else next.delete(id);
    expandedByRepository.set(repository, next);
    setExpanded(next);
  };
  const openForm = (workflow: HostingWorkflow) =>
    hostingViews.openForm({
      kind: "workflow",
      path,
      repository,
      currentBranch,
      workflow,
      onDispatched: (dispatched) => {
        pendingActions.addDispatch(key, {
          workflowId: workflow.id,
          reference: dispatched.reference,
          requestedAt: dispatched.requestedAt,
          runUrl: dispatched.runUrl,
          knownRunIds: (hosting.snapshot?.workflows.find((candidate) => candidate.id === workflow.id)?.runs ?? workflow.runs).map((run) => run.id),
        });
        setOpen(workflow.id, true);
        hosting.load(true);
      },
    });
  const openDetails = (workflow: HostingWorkflow, run: WorkflowRun) => hostingViews.openRunDetails({ path, repository, workflowName: workflow.name, runId: run.id });
  const cancellable = (run: WorkflowRun) => !hosting.pending.some((action) => action.kind === "cancellation" && action.runId === run.id);

  const workflowMenu = (event: MouseEvent, workflow: HostingWorkflow) => {
    event.preventDefault();
    const address = latestRunAddress(workflow, hosting.pending, now);
    const supported = knownManualDispatch(repository, workflow);
    const isPinned = pinned.includes(workflow.id);
    const browsable = browserReachable(workspace.getState().activeRepository);
    setMenu({
      x: event.clientX,
      y: event.clientY,
      items: [
        { label: "Open latest run on GitHub", disabled: !address, title: address ? undefined : "No workflow runs yet", run: () => openOnGitHub(address) },
        { label: "Copy latest run link", disabled: !address, title: address ? undefined : "No workflow runs yet", run: () => copyLink(address) },
        {
          label: "Run workflow…",
          disabled: workflow.state !== "active" || supported !== true,
          title: workflow.state !== "active" ? "This workflow is not active on GitHub" : supported !== true ? "This workflow does not support manual runs" : undefined,
          run: () => openForm(workflow),
        },
        { label: isPinned ? "Unpin" : "Pin", run: () => togglePin(repository, workflow.id) },
        {
          label: "Open workflow file",
          disabled: !browsable,
          title: browsable ? workflow.path : "Check out a branch to browse the repository's files",
          run: () => showFileInBrowser(workflow.path),
        },
        { label: "Open workflow on GitHub", run: () => openOnGitHub(workflow.url) },
      ],
    });
  };
  const runMenu = (event: MouseEvent, workflow: HostingWorkflow, run: WorkflowRun, active: boolean) => {
    event.preventDefault();
    setMenu({
      x: event.clientX,
      y: event.clientY,
      items: [
        ...(active && cancellable(run) ? [{ label: "Cancel run…", run: () => setCancelling({ workflow, run }) }] : []),
        { label: "Open run on GitHub", run: () => openOnGitHub(run.url) },
        { label: "Copy link", run: () => copyLink(run.url) },
      ],
    });
  };
  const pendingMenu = (event: MouseEvent, url: string | null) => {
    event.preventDefault();
    setMenu({
      x: event.clientX,
      y: event.clientY,
      items: [
        { label: "Open run on GitHub", disabled: !url, run: () => openOnGitHub(url) },
        { label: "Copy link", disabled: !url, run: () => copyLink(url) },
      ],
    });
  };

  return (
    <>
      {hosting.error && <p className="sidebar-note error">{hosting.error}</p>}
      {workflows.length === 0 ? (
        <p className="sidebar-note">No workflows found.</p>
      ) : (
        <ul className="hosting-workflows" aria-label="Workflows">
          {orderedWorkflows(workflows, pinned).map((workflow) => {
            const control = workflowControl(workflow, hosting.pending, knownManualDispatch(repository, workflow, now), now);
            const stateText = workflowStateText(workflow, hosting.pending, now);
            const open = expanded.has(workflow.id);
            const busy = stateText !== null;
            return (
              <li key={workflow.id} className="hosting-workflow" data-workflow-id={workflow.id}>
                <div className="hosting-workflow-row" onContextMenu={(event) => workflowMenu(event, workflow)}>
                  <button type="button" className="icon-button small" aria-expanded={open} aria-label={`${open ? "Collapse" : "Expand"} ${workflow.name}`} onClick={() => setOpen(workflow.id, !open)}>
                    <Icon name={open ? "chevronDown" : "chevronRight"} />
                  </button>
                  {control.kind === "stop" ? (
                    <button type="button" className="icon-button small" aria-label={control.label} title="Cancel run" disabled={!cancellable(control.run)} onClick={() => setCancelling({ workflow, run: control.run })}>
                      <Icon name="stop" />
                    </button>
                  ) : control.kind === "waiting" ? (
                    <button type="button" className="icon-button small" aria-label={control.label} title="Waiting for GitHub to return the run" disabled>
                      <Icon name="stop" />
                    </button>
                  ) : control.kind === "run" ? (
                    <button type="button" className="icon-button small" aria-label={control.label} title="Run workflow" onClick={() => openForm(workflow)}>
                      <Icon name="play" />
                    </button>
                  ) : (
                    <StatusDot tone={control.tone} />
                  )}
                  <span className="hosting-workflow-name" title={workflow.path}>
                    {workflow.name}
                  </span>
                  {stateText && <span className="hosting-state">{stateText}</span>}
                  {pinned.includes(workflow.id) && (
                    <span className="hosting-pin" title="Pinned in Vellumark" aria-label="Pinned in Vellumark">
                      <Icon name="pinMark" />
                    </span>
                  )}
                  {busy && <span className="spinner" aria-hidden="true" />}
                  <button type="button" className="icon-button small hosting-more" aria-label={`${workflow.name} actions`} title="More actions" onClick={(event) => workflowMenu(event, workflow)}>
                    <Icon name="more" />
                  </button>
                </div>
                {open && (
                  <ul className="hosting-runs" aria-label={`${workflow.name} runs`}>
                    {expandedRows(workflow, hosting.pending, now).map((row) =>
                      row.kind === "dispatch" ? (
                        <li key={row.key} className="hosting-run pending" onContextMenu={(event) => pendingMenu(event, row.action.runUrl)}>
                          <span className="spinner" aria-hidden="true" />
                          <span className="hosting-run-branch">{row.reference}</span>
                          <span className="hosting-run-detail">{row.detail}</span>
                        </li>
                      ) : (
                        <li key={row.key} className="hosting-run" data-run-id={row.run.id} onContextMenu={(event) => runMenu(event, workflow, row.run, row.marker === "stop")}>
                          {row.marker === "stop" ? (
                            <button type="button" className="icon-button small" aria-label={`Cancel ${workflow.name} run on ${row.run.branch || "unknown branch"}`} title="Cancel run" onClick={() => setCancelling({ workflow, run: row.run })}>
                              <Icon name="stop" />
                            </button>
                          ) : row.marker === "spinner" ? (
                            <span className="spinner" aria-hidden="true" />
                          ) : row.marker === "question" ? (
                            <span className="hosting-question" aria-hidden="true">?</span>
                          ) : (
                            <StatusDot tone={runTone(row.run, workflow.state)} />
                          )}
                          <button type="button" className="hosting-run-branch link" aria-label={`View ${workflow.name} run on ${row.run.branch || "Unknown branch"}`} onClick={() => openDetails(workflow, row.run)}>
                            {row.run.branch || "Unknown branch"}
                          </button>
                          <span className="hosting-run-detail">{row.detail}</span>
                        </li>
                      ),
                    )}
                  </ul>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {menu && <ContextMenu menu={menu} onClose={() => setMenu(null)} />}
      {cancelling && (
        <CancelRunDialog
          target={cancelling}
          onClose={() => setCancelling(null)}
          onCancelled={() => {
            pendingActions.addCancellation(key, cancelling.run.id, Date.now());
            setCancelling(null);
            hosting.load(true);
          }}
          repository={repository}
        />
      )}
    </>
  );
}

function CancelRunDialog({ target, repository, onClose, onCancelled }: { target: CancelTarget; repository: string; onClose(): void; onCancelled(): void }) {
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const keep = useRef<HTMLButtonElement>(null);
  // After the dialog's own focus on its panel.
  useEffect(() => {
    const timer = setTimeout(() => keep.current?.focus());
    return () => clearTimeout(timer);
  }, []);
  const confirm = async () => {
    setRunning(true);
    setError(null);
    try {
      await cancelHostingWorkflowRun({ repository, runId: target.run.id });
      onCancelled();
    } catch (failure) {
      setError(inlineFailureText(failure));
      setRunning(false);
    }
  };
  return (
    <Modal title="Cancel workflow run?" closeLabel="Close" onClose={onClose} closeDisabled={running} className="hosting-cancel-dialog">
      <p className="hosting-dialog-subject">{`${target.workflow.name} · ${target.run.branch || "unknown branch"}`}</p>
      <p>{`Request that GitHub stop run #${target.run.id} and its active jobs.`}</p>
      {error && (
        <p className="dialog-error" role="alert">
          {error}
        </p>
      )}
      <footer className="dialog-actions">
        <button ref={keep} type="button" className="secondary" disabled={running} onClick={onClose}>
          Keep running
        </button>
        <button type="button" className="danger" disabled={running} onClick={() => void confirm()}>
          Cancel run
        </button>
      </footer>
    </Modal>
  );
}
