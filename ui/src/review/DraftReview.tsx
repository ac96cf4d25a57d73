// The draft review: the commit composer on top, then the working tree's changes in an
// "Unstaged" and a "Staged" section, split by a separator the pointer or arrow keys move.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { Icon } from "../common/icons";
import { openWorktreeFile, revealWorktreeFile, showFailure } from "../ipc";
import { readExternalIdePath } from "../preferences/preferences";
import type { RepositorySnapshot } from "../repository/types";
import { useWorkingTree } from "../store/repositoryControllers";
import { workspace } from "../store/workspace";
import { CommitComposer } from "./CommitComposer";
import { changedFilesText, draftBuckets, draftStats, type DraftFile, type DraftSide, type SectionRow } from "./draftBuckets";
import { clampLayout, KEYBOARD_RESIZE_PX, movedBoundary, readLayout, storeLayout, type DraftReviewLayout } from "./draftLayout";
import { focusDraftRow } from "./draftRowFocus";
import { DraftSection, type SectionHandlers } from "./DraftSection";
import { FileContextMenu } from "./FileContextMenu";
import { FileViewSwitch } from "./FileViewSwitch";
import { BrowserSwitch } from "./fileBrowser/BrowserSwitch";
import type { FileMenuAction, FileMenuTarget } from "./fileMenu";
import { DISCARD_FILES_DIALOG, discardFilesText } from "./fileActions";
import { windowDialogs } from "../common/dialog/windowDialogs";
import { fileActions, reviewDiff, useReviewDiff } from "./reviewController";
import { neighbourFile } from "./sectionNavigation";
import { LineCounts } from "./LineCounts";
import "./review.css";
import { FOCUS_COMPOSER_EVENT, FOCUS_REVIEW_PANEL_EVENT, SHOW_IN_REPOSITORY_TREE_EVENT } from "../shell/windowEvents";

interface OpenMenu {
  target: FileMenuTarget;
  x: number;
  y: number;
}

const isEditable = (target: EventTarget | null): boolean =>
  target instanceof HTMLElement && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));

export function DraftReview({ repository, browserPossible }: { repository: RepositorySnapshot; browserPossible: boolean }) {
  const tree = useWorkingTree();
  const review = useReviewDiff();
  const entries = useMemo(() => (tree.path === repository.path ? tree.entries : []), [tree.path, tree.entries, repository.path]);
  const buckets = useMemo(() => draftBuckets(entries), [entries]);
  const stats = draftStats(buckets);
  const [view, setView] = useState<"tree" | "list">("tree");
  const [layout, setLayout] = useState<DraftReviewLayout>(readLayout);
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const paneRef = useRef<HTMLDivElement>(null);
  const pending = tree.mutationPending;
  const unstagedDiscardable = buckets.unstaged.filter((file) => !file.entry.conflicted).length;

  // The overlay belongs to the draft; leaving the draft row closes it.
  useEffect(() => () => reviewDiff.close(), []);
  // A change of the working tree reads the open file's patch again.
  useEffect(() => {
    void reviewDiff.reload();
  }, [entries]);
  // The overlay's Escape comes back to the section of the file it showed.
  useEffect(() => {
    const back = () => focusSectionRef.current(reviewDiff.getState().file?.staged ? "staged" : "unstaged");
    window.addEventListener(FOCUS_REVIEW_PANEL_EVENT, back);
    return () => window.removeEventListener(FOCUS_REVIEW_PANEL_EVENT, back);
  }, []);

  const changeLayout = (next: DraftReviewLayout) => setLayout(storeLayout(next));

  // The overlay's own state, not this render's: its close button closes it and then asks for
  // the focus back here before the pane draws again.
  const selectFile = (file: DraftFile, side: DraftSide, open: boolean) => {
    const target = { path: file.path, staged: side === "staged", ...(file.entry.conflicted && side === "unstaged" ? { conflicted: true } : {}) };
    const showing = open || reviewDiff.getState().open;
    if (showing) void reviewDiff.open(target);
    else reviewDiff.select(target);
  };

  const focusSection = (side: DraftSide) => {
    const files = side === "staged" ? buckets.staged : buckets.unstaged;
    const selected = reviewDiff.getState().file;
    const chosen = files.find((file) => selected !== null && file.path === selected.path && selected.staged === (side === "staged")) ?? files[0];
    const section = paneRef.current?.querySelector<HTMLElement>(`[data-section="${side}"] .draft-section-rows`);
    if (!section) return;
    if (!chosen) {
      section.focus();
      return;
    }
    selectFile(chosen, side, false);
    requestAnimationFrame(() => focusDraftRow(section, chosen.path));
  };

  const focusSectionRef = useRef(focusSection);
  focusSectionRef.current = focusSection;

  const handlers: SectionHandlers = {
    select: selectFile,
    stage: (paths, side, keepReview) => {
      if (side === "unstaged") void fileActions.stagePaths(paths, { keepReview });
      else void fileActions.unstagePaths(paths, { keepReview });
    },
    menu: (target, x, y) => setMenu({ target, x, y }),
    sectionKey: (side, event, focused, rows) => sectionKeyPressed(side, event, focused, rows),
  };

  // "a" stages and "r" unstages the focused (else the selected) entry with the review kept
  // open; the selection moves on to the next file, else the previous one, else follows the file.
  function sectionKeyPressed(side: DraftSide, event: KeyboardEvent<HTMLElement>, focused: SectionRow | null, rows: readonly SectionRow[]): boolean {
    if (event.key === "Tab") {
      focusSection(event.shiftKey ? "unstaged" : "staged");
      return true;
    }
    const stageKey = side === "unstaged" ? "a" : "r";
    if (event.key !== stageKey || pending) return false;
    const selected = reviewDiff.getState().file;
    const target =
      focused ??
      rows.find((row) => row.kind === "file" && selected !== null && row.file.path === selected.path && selected.staged === (side === "staged")) ??
      null;
    if (target === null) return true;
    const path = target.kind === "file" ? target.file.path : target.folder.path;
    const next = target.kind === "file" ? neighbourFile(rows, path) : null;
    const sectionElement = event.currentTarget;
    const after = () => {
      const nextSide: DraftSide = next === null && target.kind === "file" ? (side === "unstaged" ? "staged" : "unstaged") : side;
      const nextPath = next ?? (target.kind === "file" ? path : null);
      if (nextPath === null) return;
      const staged = nextSide === "staged";
      if (reviewDiff.getState().open) void reviewDiff.open({ path: nextPath, staged });
      else reviewDiff.select({ path: nextPath, staged });
      const list = nextSide === side ? sectionElement : paneRef.current?.querySelector<HTMLElement>(`[data-section="${nextSide}"] .draft-section-rows`);
      requestAnimationFrame(() => focusDraftRow(list, nextPath));
    };
    const options = { keepReview: true, onDone: after };
    if (side === "unstaged") void fileActions.stagePaths([path], options);
    else void fileActions.unstagePaths([path], options);
    return true;
  }

  const onPaneKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.defaultPrevented || isEditable(event.target) || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === "c") {
      event.preventDefault();
      window.dispatchEvent(new CustomEvent(FOCUS_COMPOSER_EVENT, { detail: document.activeElement }));
    }
  };

  const runMenuAction = async (action: FileMenuAction) => {
    setMenu(null);
    switch (action.kind) {
      case "ignore":
        await fileActions.ignore(action.path);
        return;
      case "untrack":
        await fileActions.untrack(action.path, action.folder);
        return;
      case "resolve":
        await reviewDiff.open({ path: action.path, staged: false, conflicted: true });
        return;
      case "showInTree":
        window.dispatchEvent(new CustomEvent(SHOW_IN_REPOSITORY_TREE_EVENT, { detail: { path: action.path, isDirectory: action.folder } }));
        return;
      case "mergeTool":
        await fileActions.mergeTool(action.path);
        return;
      case "reveal":
      case "openInIde":
        workspace.clearFeedback();
        try {
          if (action.kind === "reveal") await revealWorktreeFile({ path: repository.path, filePath: action.path });
          else await openWorktreeFile({ path: repository.path, filePath: action.path, idePath: readExternalIdePath() || null });
        } catch (failure) {
          showFailure(workspace, failure);
        }
    }
  };

  const sectionsShare = layout.unstaged + layout.staged;
  const unstagedButtons = (
    <>
      <button
        type="button"
        className="icon-button small"
        aria-label="Discard all unstaged changes"
        title="Discard all unstaged changes"
        disabled={pending || unstagedDiscardable === 0}
        onClick={() =>
          void (async () => {
            const asked = fileActions.askToDiscardFiles(buckets.unstaged);
            if (asked && (await windowDialogs.confirm(discardFilesText(asked), DISCARD_FILES_DIALOG))) await fileActions.discardFiles(asked);
          })()
        }
      >
        <Icon name="trash" />
      </button>
      <button type="button" className="secondary small" disabled={pending || buckets.unstaged.length === 0} onClick={() => void fileActions.stashUnstaged()}>
        Stash unstaged
      </button>
      <button type="button" className="secondary small" disabled={pending || buckets.unstaged.length === 0} onClick={() => void fileActions.stageAll()}>
        Stage all
      </button>
    </>
  );
  const stagedButtons = (
    <button
      type="button"
      className="secondary small"
      disabled={pending || buckets.staged.length === 0}
      onClick={() => void fileActions.unstagePaths(buckets.staged.map((file) => file.path))}
    >
      Unstage all
    </button>
  );

  return (
    <aside className="draft-review" aria-label="Draft review" onKeyDown={onPaneKeyDown}>
      <div className="draft-toolbar">
        <span className="draft-toolbar-count">{changedFilesText(buckets.changedFiles)}</span>
        <span className="draft-toolbar-stats">
          <LineCounts {...stats} />
        </span>
        <BrowserSwitch path={repository.path} possible={browserPossible} mode="commit" />
        <FileViewSwitch view={view} onChange={setView} />
      </div>
      {tree.mutationError !== null && (
        <div className="draft-error" role="alert">
          {tree.mutationError}
        </div>
      )}
      <div className="draft-split" ref={paneRef}>
        <div className="draft-composer-slot" style={{ flexBasis: `${layout.commit}%` }}>
          <CommitComposer
            repository={repository}
            stagedCount={buckets.staged.length}
            unstagedCount={buckets.unstaged.length}
            onEscape={() => focusSection(reviewDiff.getState().file?.staged ? "staged" : "unstaged")}
          />
        </div>
        <DraftSection
          side="unstaged"
          files={buckets.unstaged}
          view={view}
          pending={pending}
          selected={review.file}
          style={{ flexBasis: `${layout.unstaged}%` }}
          headerButtons={unstagedButtons}
          handlers={handlers}
        />
        <SectionSeparator layout={layout} sectionsShare={sectionsShare} container={paneRef} onChange={changeLayout} />
        <DraftSection
          side="staged"
          files={buckets.staged}
          view={view}
          pending={pending}
          selected={review.file}
          style={{ flexBasis: `${layout.staged}%` }}
          headerButtons={stagedButtons}
          handlers={handlers}
        />
      </div>
      {menu && (
        <FileContextMenu
          target={menu.target}
          x={menu.x}
          y={menu.y}
          pending={pending}
          canShowInTree={browserPossible}
          onAction={(action) => void runMenuAction(action)}
          onDismiss={() => setMenu(null)}
        />
      )}
    </aside>
  );
}

function SectionSeparator({
  layout,
  sectionsShare,
  container,
  onChange,
}: {
  layout: DraftReviewLayout;
  sectionsShare: number;
  container: React.RefObject<HTMLDivElement | null>;
  onChange(layout: DraftReviewLayout): void;
}) {
  const drag = useRef<{ startY: number; start: DraftReviewLayout } | null>(null);
  useEffect(() => {
    const end = () => {
      drag.current = null;
    };
    window.addEventListener("blur", end);
    return () => window.removeEventListener("blur", end);
  }, []);
  const height = () => container.current?.getBoundingClientRect().height ?? 0;
  const onDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    try {
      event.currentTarget.setPointerCapture(event.pointerId);
    } catch {
      // Moves over the separator still resize without capture.
    }
    drag.current = { startY: event.clientY, start: layout };
  };
  const onMove = (event: PointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (current) onChange(movedBoundary(current.start, event.clientY - current.startY, height()));
  };
  const onEnd = () => {
    drag.current = null;
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
    event.preventDefault();
    onChange(clampLayout(movedBoundary(layout, event.key === "ArrowUp" ? -KEYBOARD_RESIZE_PX : KEYBOARD_RESIZE_PX, height())));
  };
  return (
    <div
      className="draft-separator"
      role="separator"
      aria-orientation="horizontal"
      aria-label="Resize unstaged and staged sections"
      aria-valuenow={Math.round((layout.unstaged / Math.max(sectionsShare, 1)) * 100)}
      tabIndex={0}
      onPointerDown={onDown}
      onPointerMove={onMove}
      onPointerUp={onEnd}
      onPointerCancel={onEnd}
      onKeyDown={onKeyDown}
    />
  );
}
