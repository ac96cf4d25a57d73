// The open file's patch in an overlay over the history: a toolbar (hunk navigation, split or
// unified, hunks or the full file, white space, blame, the file's stage button), find, and the
// rows; or what stands in for them (binary, too large, an image).
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { openMergeTool, openWorktreeFile, revealWorktreeFile, showFailure } from "../ipc";
import type { FilePatch } from "../ipc/generated/commandResults";
import { readBlamePreview, readReviewMarkdownRendered, writeBlamePreview } from "../preferences/preferences";
import { useWorkingTree } from "../store/repositoryControllers";
import { workspace } from "../store/workspace";
import { ConflictView, PlannedResultView } from "./conflict/ConflictView";
import { useBlameColumn } from "./diff/blameColumn";
import { detailsFindFiles, draftFindFiles, findFileKey, locateMatch, startPosition } from "./diff/commitFind";
import { matchCountText } from "./diff/diffFind";
import { DiffAgentMenu } from "./diff/DiffAgentMenu";
import { DiffView, type DraftAbilities } from "./diff/DiffView";
import { HunkButtons, useHunkNavigation } from "./diff/HunkNavigation";
import { useCommitFind } from "./diff/useCommitFind";
import { sourceOf } from "./CommitReviewPanel";
import { isMarkdownPath } from "./markdown/markdownPaths";
import { MarkdownReview } from "./markdown/MarkdownReview";
import { nextMarkdownView, type MarkdownView } from "./markdown/markdownViews";
import type { MarkdownLayout } from "./markdown/renderedModel";
import { isImagePath, sizeText } from "./patchPresentation";
import { conflicts, diffActions, fileActions, reviewDiff, useCommitReview, useConflicts, useReviewDiff } from "./reviewController";
import { lineIndexNear, type DiffDisplayMode, type ImageState, type ReviewDiffState, type ReviewFile } from "./reviewDiffStore";
import "./diff/diffView.css";
import { id7 } from "../common/shownIds";
import { FOCUS_DIFF_FIND_EVENT, FOCUS_HISTORY_EVENT, FOCUS_REVIEW_PANEL_EVENT } from "../shell/windowEvents";


/** Closes the diff and hands the focus back to the history or the draft review it came from. */
export function closeReviewDiff(): void {
  const file = reviewDiff.getState().file;
  reviewDiff.close();
  if (file?.source) window.dispatchEvent(new Event(FOCUS_HISTORY_EVENT));
  else window.dispatchEvent(new Event(FOCUS_REVIEW_PANEL_EVENT));
}

interface FindState {
  query: string;
  matchCase: boolean;
  active: number;
  /** "All files in commit": the run over every file, and its position (null until moved). */
  allFiles: boolean;
  runPosition: number | null;
}

const NO_FIND: FindState = { query: "", matchCase: false, active: 0, allFiles: false, runPosition: null };

export function ReviewOverlay() {
  const state = useReviewDiff();
  const tree = useWorkingTree();
  const conflictView = useConflicts();
  const ref = useRef<HTMLDivElement>(null);
  const file = state.file;
  const [find, setFind] = useState<FindState | null>(null);
  const [matchCount, setMatchCount] = useState(0);
  const [blameOn, setBlameOn] = useState(readBlamePreview);
  const findRef = useRef<HTMLInputElement>(null);
  const commitDetails = useCommitReview();
  // The display mode a commit-wide find switched from, put back when the find closes.
  const modeBeforeFind = useRef<DiffDisplayMode | null>(null);
  // Requests carried out on the patch they were made for; a diff drawn again for another patch
  // must not repeat them.
  const [lineRequest, setLineRequest] = useState<{ index: number; serial: number; patch: string } | null>(null);
  const [scrollRequest, setScrollRequest] = useState<{ top: number; serial: number; patch: string } | null>(null);
  // A Markdown file opens rendered when the stored preference says so; the choice holds for that file.
  const [markdownChoice, setMarkdownChoice] = useState<{ path: string; rendered: boolean } | null>(null);
  const [markdownLayout, setMarkdownLayout] = useState<MarkdownLayout>("split");
  const markdown = file !== null && isMarkdownPath(file.path) && !(file.conflicted ?? false);
  const rendered = markdown && (markdownChoice?.path === file.path ? markdownChoice.rendered : readReviewMarkdownRendered());
  // The rendered review shows whole documents.
  useEffect(() => {
    if (state.open && rendered && state.displayMode === "hunk") void reviewDiff.setDisplayMode("full");
  }, [state.open, rendered, state.displayMode]);

  useEffect(() => {
    // A find moving through the files keeps its field.
    if (state.open && !(document.activeElement instanceof HTMLElement && document.activeElement.closest(".diff-find"))) ref.current?.focus({ preventScroll: true });
  }, [state.open, file?.path, file?.staged]);
  const hunks = useHunkNavigation(`${file?.path}:${file?.staged}:${state.viewMode}:${state.patch?.commit}`);

  const entry = file && !file.source ? tree.entries.find((candidate) => candidate.path === file.path) : undefined;
  const draft = useMemo<DraftAbilities | null>(
    () =>
      file && !file.source
        ? { file: { path: file.path, staged: file.staged }, untracked: entry?.untracked ?? false, conflicted: entry?.conflicted ?? false, pending: tree.mutationPending, actions: diffActions }
        : null,
    [file, entry?.untracked, entry?.conflicted, tree.mutationPending],
  );
  const blame = useBlameColumn(blameOn && state.patch !== null && !state.patch.binary && !(entry?.conflicted ?? false), state.patch, file);
  const onMatches = useCallback((count: number) => setMatchCount(count), []);

  // The commit-wide find: every file of the draft or of the shown details, read in full.
  const details = commitDetails.details;
  const shownFor = commitDetails.shownFor;
  const reviewingDraft = file !== null && !file.source;
  const runFiles = useMemo<ReviewFile[]>(() => {
    if (!find?.allFiles) return [];
    if (reviewingDraft) return draftFindFiles(tree.entries);
    return details && shownFor ? detailsFindFiles(details.files, sourceOf(shownFor, details)) : [];
  }, [find?.allFiles, reviewingDraft, tree.entries, details, shownFor]);
  const repositoryPath = workspace.getState().activeRepository?.path ?? "";
  const query = find?.query.trim() ?? "";
  const run = useCommitFind(find?.allFiles === true && query !== "", repositoryPath, runFiles, state.whitespace, state.viewMode, query, find?.matchCase ?? false);
  const openIndex = file ? runFiles.findIndex((candidate) => findFileKey(candidate) === findFileKey(file)) : -1;
  const runPosition = run.counts ? (find?.runPosition ?? startPosition(run.counts, openIndex)) : null;
  const located = run.counts && runPosition !== null ? locateMatch(run.counts, runPosition) : null;
  const runTarget = located ? runFiles[located.file] : null;
  const runTotal = run.counts?.reduce((sum, count) => sum + count, 0) ?? 0;
  // A match in another file opens that file, in full so that every match shows.
  useEffect(() => {
    if (!runTarget) return;
    if (state.displayMode === "hunk") {
      modeBeforeFind.current ??= "hunk";
      void reviewDiff.setDisplayMode("full");
    }
    const shown = reviewDiff.getState().file;
    if (shown === null || findFileKey(shown) !== findFileKey(runTarget) || shown.source?.kind !== runTarget.source?.kind) void reviewDiff.open(runTarget);
  }, [runTarget, state.displayMode]);
  const closeFind = useCallback(() => {
    setFind(null);
    const before = modeBeforeFind.current;
    modeBeforeFind.current = null;
    if (before !== null) void reviewDiff.setDisplayMode(before);
  }, []);

  // A pending focus request is carried out once the patch of its file shows.
  const focus = state.focus;
  const focusPatch = state.patch;
  const patchIdentity = focusPatch ? `${focusPatch.commit}\u0000${focusPatch.parent}\u0000${focusPatch.path}` : "";
  useEffect(() => {
    if (focus === null || focusPatch === null || focusPatch.path !== focus.path || state.loading) return;
    if ("newLine" in focus) {
      // The line itself, or the nearest one shown when the patch leaves it out.
      const index = lineIndexNear(focusPatch.lines, focus.newLine);
      if (index !== null) setLineRequest({ index, serial: focus.serial, patch: patchIdentity });
    } else setScrollRequest({ top: focus.scrollTop, serial: focus.serial, patch: patchIdentity });
    reviewDiff.clearFocus(focus.serial);
  }, [focus, focusPatch, state.loading, patchIdentity]);
  useEffect(() => {
    setLineRequest((request) => (request && request.patch !== patchIdentity ? null : request));
    setScrollRequest((request) => (request && request.patch !== patchIdentity ? null : request));
  }, [patchIdentity]);

  // The window's Ctrl/Cmd+F asks for the find bar while a diff is open. Its field takes the focus
  // once it is drawn, however late that is after the key.
  const [findFocusAsked, setFindFocusAsked] = useState(0);
  useEffect(() => {
    const onFind = () => {
      setFind((current) => current ?? NO_FIND);
      setFindFocusAsked((asked) => asked + 1);
    };
    window.addEventListener(FOCUS_DIFF_FIND_EVENT, onFind);
    return () => window.removeEventListener(FOCUS_DIFF_FIND_EVENT, onFind);
  }, []);
  const findShown = find !== null;
  useEffect(() => {
    if (findFocusAsked > 0 && findShown) findRef.current?.focus();
  }, [findFocusAsked, findShown]);
  // The file last opened in an editor or the merge tool from the conflict view.
  const outsideEdit = useRef<string | null>(null);
  const shownConflict = file && !file.source && (file.conflicted ?? false) && !file.staged ? file.path : null;
  useEffect(() => {
    if (shownConflict === null) return;
    const onFocus = () => {
      if (outsideEdit.current === shownConflict) void conflicts.afterOutsideEdit(shownConflict);
    };
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [shownConflict]);

  if (!state.open || file === null) return null;

  const close = closeReviewDiff;
  const toggleBlame = () => {
    writeBlamePreview(!blameOn);
    setBlameOn(!blameOn);
  };
  const openFind = () => void window.dispatchEvent(new Event(FOCUS_DIFF_FIND_EVENT));
  const showMarkdown = (view: MarkdownView) => {
    setMarkdownChoice({ path: file.path, rendered: view !== "source" });
    if (view !== "source") setMarkdownLayout(view);
  };
  const conflicted = (file.conflicted ?? false) && !file.staged;
  // The staged side of a resolution that is planned but not yet written.
  const plannedResult = !file.source && file.staged && conflictView.sets.resolved.has(file.path) && !conflictView.sets.reopened.has(file.path);
  // Opening the file outside refreshes the working tree and the conflict afterwards, and again
  // when the window comes back into focus.
  const outside = (open: () => Promise<unknown>) => async () => {
    workspace.clearFeedback();
    outsideEdit.current = file.path;
    try {
      await open();
    } catch (failure) {
      showFailure(workspace, failure);
    }
    void conflicts.afterOutsideEdit(file.path);
  };
  const openMerge = outside(() => openMergeTool({ path: repositoryPath, filePath: file.path }));
  const openFile = outside(() => openWorktreeFile({ path: repositoryPath, filePath: file.path, idePath: null }));
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const command = event.ctrlKey || event.metaKey;
    const inField = event.target instanceof HTMLInputElement || event.target instanceof HTMLTextAreaElement;
    if (command && !event.altKey) {
      const key = event.key.toLowerCase();
      if (key === "f") {
        event.preventDefault();
        openFind();
      } else if (key === "m" && markdown) {
        event.preventDefault();
        showMarkdown(nextMarkdownView(rendered ? markdownLayout : "source", event.shiftKey));
      } else if (key === "h") {
        event.preventDefault();
        void reviewDiff.setDisplayMode(state.displayMode === "hunk" ? "full" : "hunk");
      } else if ((key === "'" || key === '"') && !conflicted) {
        event.preventDefault();
        reviewDiff.setViewMode(state.viewMode === "split" ? "unified" : "split");
      } else if (key === "b" && !conflicted) {
        event.preventDefault();
        toggleBlame();
      }
      return;
    }
    if (event.altKey || inField) return;
    if (event.key === "Escape" || event.key === "q") {
      event.preventDefault();
      if (find) closeFind();
      else close();
    } else if (event.key === "j" || event.key === "k") {
      event.preventDefault();
      ref.current?.querySelector(".diff-scroll, .md-scroll")?.scrollBy({ top: event.key === "j" ? 44 : -44, behavior: "smooth" });
    } else if (event.key === "a" && draft && !file.staged) {
      event.preventDefault();
      void fileActions.stagePaths([file.path]);
    }
  };
  const patch = state.patch;
  // Enter, Shift+Enter and the arrows move through the file's matches, or through the whole run.
  const moveFind = (find: FindState, step: number) =>
    setFind(find.allFiles ? (runPosition === null ? find : { ...find, runPosition: runPosition + step }) : { ...find, active: find.active + step });
  const countText = (find: FindState) => {
    if (find.query.trim() === "") return "";
    if (!find.allFiles) return matchCountText(find.active, matchCount);
    return runPosition === null ? "" : matchCountText(runPosition, runTotal);
  };
  // What the open file's rows mark: its own position, or the run's match when it lies here.
  const findInView =
    find === null
      ? null
      : !find.allFiles
        ? find
        : { query: find.query, matchCase: find.matchCase, active: located && runTarget && findFileKey(runTarget) === findFileKey(file) ? located.match : null };
  return (
    <div className="review-overlay" role="region" aria-label={`Patch of ${file.path}`} tabIndex={-1} ref={ref} onKeyDown={onKeyDown}>
      <header className="review-overlay-header">
        <span className="review-overlay-path" title={file.path}>
          {file.path}
        </span>
        <span className="review-overlay-side">{sideText(state)}</span>
        <span className="diff-toolbar" role="toolbar" aria-label="Diff view">
          {!rendered && <HunkButtons navigation={hunks} />}
          {markdown && patch && !patch.binary && (
            <span className="diff-segment" role="group" aria-label="Markdown view">
              <button type="button" aria-pressed={!rendered} onClick={() => showMarkdown("source")}>
                Code
              </button>
              <button type="button" aria-pressed={rendered} onClick={() => showMarkdown(markdownLayout)}>
                Rendered
              </button>
            </span>
          )}
          {rendered && (
            <span className="diff-segment" role="group" aria-label="Rendered layout">
              {(["split", "unified", "result"] as const).map((layout) => (
                <button key={layout} type="button" aria-pressed={markdownLayout === layout} onClick={() => showMarkdown(layout)}>
                  {layout === "split" ? "Split" : layout === "unified" ? "Unified" : "Result"}
                </button>
              ))}
            </span>
          )}
          {!conflicted && !plannedResult && !rendered && (
            <span className="diff-segment">
              <button type="button" aria-pressed={state.viewMode === "split"} onClick={() => reviewDiff.setViewMode("split")}>
                Split
              </button>
              <button type="button" aria-pressed={state.viewMode === "unified"} onClick={() => reviewDiff.setViewMode("unified")}>
                Unified
              </button>
            </span>
          )}
          {!rendered && (
          <span className="diff-segment">
            <button type="button" title="Show hunks with adjustable context" aria-pressed={state.displayMode === "hunk"} onClick={() => void reviewDiff.setDisplayMode("hunk")}>
              Hunk
            </button>
            <button type="button" title="Show the full file around the changes" aria-pressed={state.displayMode === "full"} onClick={() => void reviewDiff.setDisplayMode("full")}>
              Full
            </button>
          </span>
          )}
          <button type="button" onClick={() => void reviewDiff.setWhitespace(state.whitespace === "show" ? "ignoreAll" : "show")}>
            {state.whitespace === "show" ? "Ignore whitespace changes" : "Show whitespace changes"}
          </button>
          {!conflicted && !plannedResult && !rendered && patch && !patch.binary && (
            <button type="button" aria-pressed={blameOn} title={blame?.title ?? "Show the last committed edit for visible lines"} onClick={toggleBlame}>
              Blame
            </button>
          )}
          {conflicted && (
            <button
              type="button"
              className="diff-file-button"
              title="Accept the resolved file, including changes saved by an editor or agent"
              disabled={tree.mutationPending}
              onClick={() => conflicts.accept(file.path)}
            >
              Accept resolved file
            </button>
          )}
          {draft && !conflicted && (
            <button
              type="button"
              className="diff-file-button"
              disabled={tree.mutationPending}
              onClick={() => void (file.staged ? fileActions.unstagePaths([file.path]) : fileActions.stagePaths([file.path]))}
            >
              {file.staged ? "Unstage file" : "Stage file"}
            </button>
          )}
        </span>
        <button type="button" className="icon-button small" aria-label="Close file diff" title="Close file diff" onClick={close}>
          ×
        </button>
      </header>
      {draft && tree.mutationError && (
        <p className="review-overlay-error" role="alert">
          {tree.mutationError}
        </p>
      )}
      {find && (
        <div className="diff-find" role="search">
          <input
            ref={findRef}
            aria-label="Find in current file"
            placeholder="Find in current file"
            value={find.query}
            onChange={(event) => setFind({ ...find, query: event.target.value, active: 0, runPosition: null })}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                moveFind(find, event.shiftKey ? -1 : 1);
              } else if (event.key === "Escape") {
                event.preventDefault();
                event.stopPropagation();
                closeFind();
                ref.current?.focus();
              }
            }}
          />
          <label>
            <input type="checkbox" checked={find.matchCase} onChange={(event) => setFind({ ...find, matchCase: event.target.checked, active: 0, runPosition: null })} /> Match case
          </label>
          <label>
            <input type="checkbox" checked={find.allFiles} onChange={(event) => setFind({ ...find, allFiles: event.target.checked, active: 0, runPosition: null })} /> All files in commit
          </label>
          <span className="diff-find-count">{countText(find)}</span>
          <button type="button" aria-label="Previous match" title="Previous match" onClick={() => moveFind(find, -1)}>
            ↑
          </button>
          <button type="button" aria-label="Next match" title="Next match" onClick={() => moveFind(find, 1)}>
            ↓
          </button>
          <button type="button" aria-label="Close find" title="Close find" onClick={closeFind}>
            ×
          </button>
        </div>
      )}
      <div className="review-overlay-body">
        {conflicted ? (
          <ConflictView store={conflicts} view={conflictView} filePath={file.path} hunkMode={state.displayMode === "hunk"} openMergeTool={() => void openMerge()} openFile={() => void openFile()} />
        ) : plannedResult ? (
          <PlannedResultView store={conflicts} view={conflictView} filePath={file.path} hunkMode={state.displayMode === "hunk"} />
        ) : (
        <PatchBody
          state={state}
          path={file.path}
          repositoryPath={repositoryPath}
          worktree={!file.source}
          render={(shown) =>
            rendered ? (
              <MarkdownReview key={`${file.path}:${file.staged}:${markdownLayout}`} patch={shown} layout={markdownLayout} draft={draft} find={findInView && { ...findInView, active: findInView.active ?? 0 }} onMatches={onMatches} />
            ) : (
            <DiffAgentMenu repositoryPath={repositoryPath} file={file.path}>
            <DiffView
              patch={shown}
              viewMode={conflicted ? "unified" : state.viewMode}
              displayMode={state.displayMode}
              extraContext={state.extraContext}
              onContext={(hunk, more) => void reviewDiff.changeExtraContext(hunk, more)}
              find={findInView}
              onMatches={onMatches}
              blame={blame}
              draft={draft}
              onHunkCount={hunks.onHunkCount}
              hunkRequest={hunks.hunkRequest}
              lineRequest={lineRequest?.patch === patchIdentity ? lineRequest : null}
              scrollRequest={scrollRequest?.patch === patchIdentity ? scrollRequest : null}
            />
            </DiffAgentMenu>
            )
          }
        />
        )}
      </div>
    </div>
  );
}

function sideText(state: ReviewDiffState): string {
  const source = state.file?.source;
  if (!source) return state.file?.staged ? "Staged" : "Unstaged";
  switch (source.kind) {
    case "commit":
      return id7(source.commit);
    case "compare":
      return `${id7(source.base)}..${id7(source.target)}`;
    case "stash":
      return source.reference;
  }
}

interface BodyProps {
  state: ReviewDiffState;
  path: string;
  repositoryPath: string;
  worktree: boolean;
  render(patch: FilePatch): React.ReactNode;
}

function PatchBody({ state, path, repositoryPath, worktree, render }: BodyProps) {
  const { patch, loading, error, image } = state;
  if (error !== null) {
    return (
      <div className="review-state error">
        <strong>File patch could not be loaded</strong>
        <p>{error}</p>
      </div>
    );
  }
  if (patch === null) {
    return <div className="review-state">{loading ? "Loading file patch" : ""}</div>;
  }
  if (patch.truncated) {
    return (
      <div className="review-state">
        <p>{`Preview not rendered because this review is ${sizeText(patch.byteCount)}, above the 512 KiB limit.`}</p>
        {worktree && (
          <span className="review-state-actions">
            <button type="button" onClick={() => void openWorktreeFile({ path: repositoryPath, filePath: path })}>
              Open working-tree file
            </button>
            <button type="button" onClick={() => void revealWorktreeFile({ path: repositoryPath, filePath: path })}>
              Reveal in file manager
            </button>
          </span>
        )}
      </div>
    );
  }
  if (patch.binary) {
    if (worktree && isImagePath(path)) return <ImagePreview image={image} path={path} />;
    return (
      <div className="review-state">
        <strong>Binary file</strong>
        <p>Its contents cannot be displayed as a text diff.</p>
      </div>
    );
  }
  if (patch.lines.length === 0) return <div className="review-state">No textual changes</div>;
  return <>{render(patch)}</>;
}

function ImagePreview({ image, path }: { image: ImageState; path: string }) {
  switch (image.status) {
    case "ready":
      return (
        <div className="review-image">
          <img src={image.url} alt={path} />
        </div>
      );
    case "failed":
      return (
        <div className="review-state error">
          <strong>Binary file</strong>
          <p>{image.message}</p>
        </div>
      );
    default:
      return <div className="review-state">Loading file patch</div>;
  }
}
