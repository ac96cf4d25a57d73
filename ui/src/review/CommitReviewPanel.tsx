// The details panel beside the history for a selected commit, comparison or stash: what it is,
// who made it, and its changed files as a tree or a list; a file opens in the diff overlay.
import { useEffect, useMemo, useState } from "react";
import type { HistoryCommit, StashEntry } from "../history/types";
import type { ChangedFile, CommitDetails } from "../ipc/generated/commandResults";
import type { RepositorySelection } from "../store/selection";
import { changedFileRows, firstReviewFile, statusLetter } from "./changedFiles";
import { detailsMatch, failureText, loadingText, shownStashMessage, type DetailsRequest } from "./commitReviewStore";
import { commitReview, reviewDiff, useCommitReview, useReviewDiff } from "./reviewController";
import type { PatchSource } from "./reviewDiffStore";
import { FileViewSwitch } from "./FileViewSwitch";
import { BrowserSwitch } from "./fileBrowser/BrowserSwitch";
import { RewordEditorForm } from "../recompose/RewordEditor";
import { startReword, useRewordEditor } from "../recompose/rewordController";
import { dateTimeText } from "../common/shownDates";
import "./commitReview.css";
import { id7 } from "../common/shownIds";

/** What the selection reviews: the stash, else the comparison, else the focused commit, else the first loaded one. */
export function detailsRequestOf(selection: RepositorySelection, commits: readonly HistoryCommit[], stashes: readonly StashEntry[]): DetailsRequest | null {
  if (selection.selectedStash !== null) {
    const stash = stashes.find((entry) => entry.commit === selection.selectedStash);
    return stash ? { kind: "stash", reference: stash.reference, expectedCommit: stash.commit } : null;
  }
  const comparison = selection.comparison as { base: string; target: string } | null;
  if (comparison !== null) return { kind: "compare", base: comparison.base, target: comparison.target };
  const commit = selection.selectedCommitId ?? commits[0]?.id ?? null;
  return commit === null ? null : { kind: "commit", commit, parent: selection.reviewParent };
}

export function sourceOf(request: DetailsRequest, details: CommitDetails): PatchSource {
  switch (request.kind) {
    case "commit":
      return { kind: "commit", commit: details.id, parent: details.comparedParent };
    case "compare":
      return { kind: "compare", base: request.base, target: request.target };
    case "stash":
      return request;
  }
}

interface Props {
  path: string;
  selection: RepositorySelection;
  commits: readonly HistoryCommit[];
  stashes: readonly StashEntry[];
  deferred: boolean;
  version: number;
  /** Whether the repository file browser can stand in for this list. */
  browserPossible: boolean;
}

export function CommitReviewPanel({ path, selection, commits, stashes, deferred, version, browserPossible }: Props) {
  const state = useCommitReview();
  const review = useReviewDiff();
  const request = useMemo(() => detailsRequestOf(selection, commits, stashes), [selection, commits, stashes]);
  const [view, setView] = useState<"tree" | "list">("tree");

  useEffect(() => {
    commitReview.show(path, request, deferred, version);
  }, [path, request, deferred, version]);

  // New details keep the open file when they list it, else the first changed file is selected.
  const details = state.details;
  const shownFor = state.shownFor;
  useEffect(() => {
    if (details === null || shownFor === null) return;
    const source = sourceOf(shownFor, details);
    const current = reviewDiff.getState().file;
    // A draft file left open (by a pane that stood in for the draft review) goes with the draft.
    if (current && !current.source && reviewDiff.getState().open) reviewDiff.close();
    const kept = current?.source ? details.files.find((file) => file.path === current.path) : undefined;
    const file = kept ?? firstReviewFile(details.files);
    if (!file) {
      reviewDiff.close();
      return;
    }
    const target = { path: file.path, oldPath: file.oldPath, staged: false, source };
    if (reviewDiff.getState().open && kept) void reviewDiff.open(target);
    else reviewDiff.select(target);
  }, [details, shownFor]);

  // Leaving the commit review closes its diff.
  useEffect(() => () => reviewDiff.close(), []);

  if (request === null) {
    return (
      <aside className="history-details empty" aria-label="Commit details">
        <p>Select a commit to see its details.</p>
      </aside>
    );
  }
  if (state.error !== null && JSON.stringify(state.request) === JSON.stringify(request)) {
    return (
      <aside className="history-details commit-review" aria-label="Commit details">
        <div className="review-state error">
          <strong>{failureText(state.request)}</strong>
          <p>{state.error}</p>
        </div>
      </aside>
    );
  }
  // Until the request for a new selection has gone out, details of another commit are not shown.
  const current = JSON.stringify(state.request) === JSON.stringify(request) || detailsMatch(shownFor, details, request);
  if (details === null || shownFor === null || !current) {
    return (
      <aside className="history-details commit-review" aria-label="Commit details">
        <p className="commit-review-loading">{loadingText(request)}</p>
        {request.kind !== "compare" && (
          <dl>
            <dt>{request.kind === "stash" ? "Stash" : "Commit"}</dt>
            <dd>
              <code>{request.kind === "stash" ? request.expectedCommit : request.commit}</code>
            </dd>
          </dl>
        )}
      </aside>
    );
  }
  const open = (file: ChangedFile) => void reviewDiff.open({ path: file.path, oldPath: file.oldPath, staged: false, source: sourceOf(shownFor, details) });
  const selected = review.file?.source ? review.file.path : null;
  return (
    <aside className="history-details commit-review" aria-label="Commit details" data-kind={shownFor.kind}>
      <DetailsHeader details={details} kind={shownFor.kind} request={shownFor} stashMessage={shownStashMessage(shownFor, stashes)} />
      <div className="commit-files-head">
        <span>
          {details.files.length} {details.files.length === 1 ? "file" : "files"} changed
          <span className="commit-stat additions"> +{details.additions}</span>
          <span className="commit-stat deletions"> −{details.deletions}</span>
        </span>
        <BrowserSwitch path={path} possible={browserPossible} mode="commit" />
        <FileViewSwitch view={view} onChange={setView} />
      </div>
      <ul className="commit-files" aria-label="Changed files">
        {changedFileRows(details.files, view).map((row) =>
          row.kind === "folder" ? (
            <li key={`d:${row.path}`} className="commit-file folder" style={{ paddingLeft: 8 + row.depth * 14 }} data-path={row.path}>
              {row.name}
            </li>
          ) : (
            <li key={`f:${row.file.path}`}>
              <button
                type="button"
                className={`commit-file file${selected === row.file.path ? " selected" : ""}`}
                style={{ paddingLeft: 8 + row.depth * 14 }}
                data-path={row.file.path}
                title={row.file.oldPath ? `${row.file.oldPath} → ${row.file.path}` : row.file.path}
                onClick={() => open(row.file)}
              >
                <span className={`commit-file-status s-${statusLetter(row.file)}`}>{statusLetter(row.file)}</span>
                <span className="commit-file-name">{row.name}</span>
                <span className="commit-file-counts">
                  {row.file.binary ? "binary" : `+${row.file.additions ?? 0} −${row.file.deletions ?? 0}`}
                </span>
              </button>
            </li>
          ),
        )}
      </ul>
    </aside>
  );
}

function DetailsHeader({
  details,
  kind,
  request,
  stashMessage,
}: {
  details: CommitDetails;
  kind: DetailsRequest["kind"];
  request: DetailsRequest;
  stashMessage: string | null;
}) {
  const date = new Date(details.authoredAt * 1000);
  const body = details.body.trim() === details.subject.trim() ? "" : details.body.slice(details.body.indexOf(details.subject) === 0 ? details.subject.length : 0).trim();
  const editor = useRewordEditor();
  const editing = kind === "commit" && editor?.commit === details.id ? editor : null;
  // A commit's title and body open the message editor where they were clicked.
  const reword = kind === "commit" ? (focus: "title" | "description") => void startReword(details.id, focus) : undefined;
  return (
    <>
      {editing ? (
        <RewordEditorForm editor={editing} />
      ) : kind === "compare" && request.kind === "compare" ? (
        <h3 className="details-subject">
          Comparing <code>{id7(request.base)}</code> to <code>{id7(request.target)}</code>
        </h3>
      ) : (
        <h3 className={reword ? "details-subject is-editable" : "details-subject"} title={reword ? "Edit commit message" : undefined} onClick={() => reword?.("title")}>
          {stashMessage ?? details.subject}
        </h3>
      )}
      <dl>
        <dt>{kind === "stash" ? "Stash" : "Commit"}</dt>
        <dd>
          <code>{details.id}</code>
          {kind === "stash" && request.kind === "stash" && <span className="details-reference"> {request.reference}</span>}
        </dd>
        <dt>Author</dt>
        <dd>
          {details.authorName} &lt;{details.authorEmail}&gt;
        </dd>
        <dt>Date</dt>
        <dd>{dateTimeText(date)}</dd>
        {details.committerName !== details.authorName && (
          <>
            <dt>Committer</dt>
            <dd>{details.committerName}</dd>
          </>
        )}
        <dt>Parents</dt>
        <dd>
          {details.parents.length === 0
            ? "none"
            : details.parents.map((parent) => (
                <code key={parent} className={parent === details.comparedParent ? "compared" : ""}>
                  {id7(parent)}{" "}
                </code>
              ))}
        </dd>
        {details.signature.status !== "" && details.signature.status !== "N" && (
          <>
            <dt>Signature</dt>
            <dd>
              {details.signature.status}
              {details.signature.signer ? ` · ${details.signature.signer}` : ""}
            </dd>
          </>
        )}
      </dl>
      {body !== "" && !editing && (
        <pre className={reword ? "details-body is-editable" : "details-body"} onClick={() => reword?.("description")}>
          {body}
        </pre>
      )}
      {details.notes && <pre className="details-body details-notes">{details.notes}</pre>}
    </>
  );
}
