// One pull request's details beside the table it was opened from: review readiness, where to
// review it locally, its description, changed files and unresolved threads. Titles, bodies and
// comments come from GitHub and are shown as text only.
import { useCallback, useEffect, useRef, useState, type PointerEvent } from "react";
import { inlineFailureText, listWorktrees } from "../../ipc";
import type { WorktreeListEntry } from "../../ipc/generated/commandResults";
import { useWorkspace, workspace } from "../../store/workspace";
import { pullRequestSource } from "../../worktrees/creationSources";
import { useWorktreeActions, worktreeActions } from "../../worktrees/worktreeController";
import { copyLink, openOnGitHub } from "../HostingSections";
import { useEscapeFirst } from "../useEscapeFirst";
import { Icon } from "../../common/icons";
import { localRepositoryFor, readinessRows, shortDateTime, threadTarget, worktreeAtHead } from "./detailsModel";
import { verdictLabel } from "./reviewTexts";
import type { PullRequestDetails, PullRequestFilesPage, ReviewThread } from "./pullRequestDetailRecords";
import { pullRequestPanel, type PullRequestPanelRequest } from "./pullRequestPanel";
import { loadPullRequestDetails, loadPullRequestFiles } from "./pullRequestDetailService";
import { pullRequestViews, usePullRequestViews } from "./pullRequestViews";
import "./pullRequests.css";

type Loaded<T> = { state: "idle" } | { state: "loading"; previous: T | null } | { state: "failed"; error: string; previous: T | null } | { state: "loaded"; value: T };
const valueOf = <T,>(loaded: Loaded<T>): T | null => (loaded.state === "loaded" ? loaded.value : loaded.state === "idle" ? null : loaded.previous);

export function PullRequestDetailsPanel({ request }: { request: PullRequestPanelRequest }) {
  const { item, owner } = request;
  const { repository, number } = item;
  const worktree = useWorktreeActions();
  const [details, setDetails] = useState<Loaded<PullRequestDetails>>({ state: "idle" });
  const [files, setFiles] = useState<Loaded<PullRequestFilesPage>>({ state: "idle" });
  const [filesOpen, setFilesOpen] = useState(false);
  const [threadNote, setThreadNote] = useState<string | null>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const loadDetails = useCallback(
    (force: boolean) => {
      setDetails((current) => ({ state: "loading", previous: valueOf(current) }));
      loadPullRequestDetails(repository, number, item.headSha, item.updatedAt, force).then(
        (value) => live.current && setDetails({ state: "loaded", value }),
        (failure: unknown) => live.current && setDetails((current) => ({ state: "failed", error: inlineFailureText(failure), previous: valueOf(current) })),
      );
    },
    [repository, number, item.headSha, item.updatedAt],
  );
  useEffect(() => loadDetails(false), [loadDetails]);

  const shown = valueOf(details);
  const headSha = shown?.headSha ?? item.headSha;
  const loadFiles = useCallback(
    (force: boolean): Promise<PullRequestFilesPage | null> => {
      setFiles((current) => ({ state: "loading", previous: valueOf(current) }));
      return loadPullRequestFiles(repository, number, headSha, force).then(
        (value) => {
          if (live.current) setFiles({ state: "loaded", value });
          return value;
        },
        (failure: unknown) => {
          if (live.current) setFiles((current) => ({ state: "failed", error: inlineFailureText(failure), previous: valueOf(current) }));
          return null;
        },
      );
    },
    [repository, number, headSha],
  );
  useEffect(() => {
    if (filesOpen) void loadFiles(false);
  }, [filesOpen, loadFiles]);

  const close = useCallback(() => pullRequestPanel.closeFor(owner), [owner]);
  const { diff, side } = usePullRequestViews();
  // Not while a worktree is made or its dialog is open, nor over an open file diff.
  useEscapeFirst(close, !worktree.pending && !worktree.dialog && diff === null);

  const openThread = async (thread: ReviewThread) => {
    setThreadNote(null);
    const page = valueOf(files) ?? (await loadFiles(false));
    if (!page) return;
    const target = threadTarget(thread, page);
    if ("missing" in target) {
      setThreadNote(target.missing);
      return;
    }
    pullRequestViews.openDiff({ owner, repository, number, url: item.url, page, file: target.file, line: target.line });
  };

  return (
    <aside className={`pull-request-panel side-${side}`} aria-label={`Pull request #${number}`}>
      <header>
        <SideHandle />
        <div className="pull-request-panel-title">
          <h2>{`Pull request #${number}`}</h2>
          <span className="hosting-form-note">{repository}</span>
        </div>
        <button type="button" className="icon-button small" aria-label="Close pull request details" title="Close pull request details" onClick={close}>
          <Icon name="close" />
        </button>
      </header>
      <div className="pull-request-panel-body">
        <p className="pull-request-title">{shown?.title ?? item.title}</p>
        <div className="hosting-form-actions">
          <button type="button" className="secondary small" disabled={details.state === "loading"} onClick={() => loadDetails(true)}>
            Refresh
          </button>
          <button type="button" className="secondary small" onClick={() => openOnGitHub(item.url)}>
            Open on GitHub
          </button>
          <button type="button" className="secondary small" onClick={() => copyLink(item.url)}>
            Copy link
          </button>
        </div>
        {details.state === "loading" && <p className="sidebar-note"> Loading current review details…</p>}
        {details.state === "failed" && (
          <p className="hosting-form-error" role="alert">
            {details.error}
          </p>
        )}
        {shown && <Readiness details={shown} />}
        {shown && <LocalReview repository={repository} number={number} details={shown} />}
        {shown && (
          <details className="pull-request-section">
            <summary>Description</summary>
            <p className="pull-request-text">{shown.body}</p>
          </details>
        )}
        <details className="pull-request-section" open={filesOpen} onToggle={(event) => setFilesOpen(event.currentTarget.open)}>
          <summary>{`Changed files${valueOf(files) ? ` · ${valueOf(files)?.totalCount}` : ""}`}</summary>
          <ChangedFiles files={files} onRefresh={() => void loadFiles(true)} onOpen={(index, page) => pullRequestViews.openDiff({ owner, repository, number, url: item.url, page, file: index, line: null })} />
        </details>
        {shown && <Threads details={shown} note={threadNote} onOpen={(thread) => void openThread(thread)} />}
      </div>
    </aside>
  );
}

// Dropped on the other half of the view, the panel moves there; a press without dragging, Enter
// or Space switches sides too.
function SideHandle() {
  const start = useRef<number | null>(null);
  const other = () => pullRequestViews.setSide(pullRequestViews.get().side === "left" ? "right" : "left");
  const onUp = (event: PointerEvent<HTMLButtonElement>) => {
    const from = start.current;
    start.current = null;
    if (from === null) return;
    if (Math.abs(event.clientX - from) < 4) return other();
    const area = event.currentTarget.closest(".pull-request-host")?.getBoundingClientRect();
    if (area) pullRequestViews.setSide(event.clientX < area.left + area.width / 2 ? "left" : "right");
  };
  return (
    <button
      type="button"
      className="icon-button small pull-request-handle"
      aria-label="Move pull request panel to the other side"
      title="Move pull request panel to the other side"
      onPointerDown={(event) => {
        start.current = event.clientX;
        try {
          event.currentTarget.setPointerCapture(event.pointerId);
        } catch {
          // A drop still lands without capture.
        }
      }}
      onPointerUp={onUp}
      onKeyDown={(event) => {
        if (event.key !== "Enter" && event.key !== " ") return;
        event.preventDefault();
        other();
      }}
    >
      ⇆
    </button>
  );
}

function Readiness({ details }: { details: PullRequestDetails }) {
  return (
    <section className="pull-request-section" aria-label="Review readiness">
      <h3>Review readiness</h3>
      <dl className="pull-request-readiness">
        {readinessRows(details).map((row) => (
          <div key={row.label} className={row.warning ? "warning" : undefined}>
            <dt>{row.label}</dt>
            <dd>{row.value}</dd>
          </div>
        ))}
      </dl>
      {details.updatedSinceReview === true && <p className="hosting-form-warning">The branch head changed, possibly through a rebase. Requested changes may still need attention.</p>}
      {details.reviewers.length > 0 && (
        <ul className="pull-request-reviewers">
          {details.reviewers.map((reviewer) => (
            <li key={reviewer.name}>{`${reviewer.name} · ${verdictLabel(reviewer.verdict)}`}</li>
          ))}
        </ul>
      )}
      {!details.reviewersComplete && <p className="hosting-form-note">More reviewers may be listed on GitHub.</p>}
      {details.lastReviewAt && <p className="hosting-form-note">{`Latest review ${shortDateTime(details.lastReviewAt)}`}</p>}
    </section>
  );
}

function LocalReview({ repository, number, details }: { repository: string; number: number; details: PullRequestDetails }) {
  const state = useWorkspace();
  const open = state.tabs.length > 0 ? state.tabs : state.activeRepository ? [state.activeRepository] : [];
  const local = localRepositoryFor(open, repository);
  const { dialog } = useWorktreeActions();
  const [worktrees, setWorktrees] = useState<WorktreeListEntry[]>([]);
  const localPath = local?.path ?? null;
  useEffect(() => {
    if (!localPath || dialog) return;
    let current = true;
    listWorktrees({ path: localPath }).then(
      (listed) => current && setWorktrees(listed),
      () => current && setWorktrees([]),
    );
    return () => {
      current = false;
    };
  }, [localPath, dialog, state.tabs.length]);

  if (!local) {
    return (
      <section className="pull-request-section" aria-label="Local review">
        <h3>Local review</h3>
        <p className="hosting-form-note">{`Open a clone of ${repository} to review it in a worktree.`}</p>
        <button type="button" className="secondary small" onClick={() => void workspace.chooseRepository()}>
          Open local repository…
        </button>
      </section>
    );
  }
  const existing = worktreeAtHead(worktrees, details.headSha);
  return (
    <section className="pull-request-section" aria-label="Local review">
      <h3>Local review</h3>
      {existing ? (
        <>
          <button type="button" className="secondary small" onClick={() => void workspace.openRepositoryPath(existing.path).catch(() => undefined)}>
            Open existing worktree
          </button>
          <code className="pull-request-path">{existing.path}</code>
        </>
      ) : (
        <>
          <p className="hosting-form-note">{`Create a separate worktree from ${local.name}. Your existing checkout stays in place.`}</p>
          <button type="button" className="secondary small" onClick={() => worktreeActions.openDialog(local, pullRequestSource(repository, number, details.headSha, details.headBranch))}>
            Open in worktree…
          </button>
        </>
      )}
    </section>
  );
}

function ChangedFiles({ files, onRefresh, onOpen }: { files: Loaded<PullRequestFilesPage>; onRefresh(): void; onOpen(index: number, page: PullRequestFilesPage): void }) {
  const page = valueOf(files);
  return (
    <div className="pull-request-files">
      <button type="button" className="secondary small" disabled={files.state === "loading"} onClick={onRefresh}>
        Refresh files
      </button>
      {files.state === "loading" && <p className="sidebar-note"> Loading PR comparison…</p>}
      {files.state === "failed" && (
        <p className="hosting-form-error" role="alert">
          {files.error}
        </p>
      )}
      {page && !page.complete && <p className="hosting-form-note">{`Showing ${page.files.length} of ${page.totalCount} files. Open GitHub for the complete comparison.`}</p>}
      {page && page.files.length === 0 && <p className="sidebar-note">No changed files.</p>}
      {page && (
        <ul>
          {page.files.map((file, index) => (
            <li key={file.path}>
              <button type="button" className="pull-request-file" title={`${file.status}: ${file.path}`} onClick={() => onOpen(index, page)}>
                <span className="pull-request-file-path">{file.path}</span>
                {file.oldPath && file.oldPath !== file.path && <span className="hosting-form-note">{`from ${file.oldPath}`}</span>}
                <span className="pull-request-counts">
                  <span className="added">{`+${file.additions}`}</span> <span className="removed">{`-${file.deletions}`}</span>
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function Threads({ details, note, onOpen }: { details: PullRequestDetails; note: string | null; onOpen(thread: ReviewThread): void }) {
  return (
    <section className="pull-request-section" aria-label="Unresolved threads">
      <h3>Unresolved threads</h3>
      {details.threads.length === 0 && <p className="sidebar-note">{details.threadsComplete ? "No unresolved review threads." : "No unresolved threads in the loaded results."}</p>}
      {!details.threadsComplete && <p className="hosting-form-note">Showing up to 100 threads and 20 comments per thread. Open GitHub for the complete discussion.</p>}
      {note && <p className="hosting-form-note">{note}</p>}
      {details.threads.map((thread) => {
        const label = thread.outdated ? "View current file diff (comment location is outdated)" : "View file diff at this comment";
        return (
          <article key={thread.id} className="pull-request-thread">
            <header>
              <span className="pull-request-file-path">{`${thread.path}${thread.line !== null ? `:${thread.line}` : ""}${thread.outdated ? " · Outdated" : ""}`}</span>
              <button type="button" className="icon-button small" aria-label={label} title={label} onClick={() => onOpen(thread)}>
                ↗
              </button>
            </header>
            {thread.comments.map((comment, index) => (
              <div key={`${comment.url}#${index}`} className="pull-request-comment">
                <div className="pull-request-comment-head">
                  <strong>{comment.author}</strong>
                  <button type="button" className="icon-button small" aria-label="Open comment on GitHub" title="Open comment on GitHub" onClick={() => openOnGitHub(comment.url)}>
                    <Icon name="externalLink" />
                  </button>
                </div>
                <p className="pull-request-text">{comment.body}</p>
              </div>
            ))}
            {!thread.complete && <p className="hosting-form-note">More replies on GitHub.</p>}
          </article>
        );
      })}
    </section>
  );
}
