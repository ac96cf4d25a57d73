// The changed file of a pull request over the graph area: GitHub's patch in the review's diff
// view, stepping through the files and hunks, and brought to a comment's line when opened there.
import { useCallback, useMemo, useState } from "react";
import type { FilePatch } from "../../ipc/generated/commandResults";
import { DiffView } from "../../review/diff/DiffView";
import { HunkButtons, useHunkNavigation } from "../../review/diff/HunkNavigation";
import type { DiffViewMode } from "../../review/reviewDiffStore";
import { openOnGitHub } from "../HostingSections";
import { useEscapeFirst } from "../useEscapeFirst";
import { commentLineIndex, diffNotices, fileOptionLabel, filesPageAddress } from "./detailsModel";
import type { PullRequestFile } from "./pullRequestDetailRecords";
import { pullRequestViews, type PullRequestDiffState } from "./pullRequestViews";
import "../../review/diff/diffView.css";
import "../../review/review.css";
import "./pullRequests.css";
import { id7 } from "../../common/shownIds";

const NO_CONTEXT = new Map<number, number>();

function asPatch(file: PullRequestFile, head: string, base: string): FilePatch {
  return {
    commit: head,
    parent: base,
    path: file.path,
    oldPath: file.oldPath,
    binary: false,
    truncated: !file.patchComplete,
    byteCount: 0,
    lines: file.lines,
    lineBlame: [],
    oldContent: null,
    newContent: null,
    contentTruncated: false,
  };
}

export function PullRequestDiffView({ diff }: { diff: PullRequestDiffState }) {
  const { page, repository, number } = diff;
  const file = page.files[diff.file];
  const count = page.files.length;
  const [viewMode, setViewMode] = useState<DiffViewMode>("unified");
  const hunks = useHunkNavigation(`${diff.file}:${viewMode}`);
  const onMatches = useCallback(() => undefined, []);
  const patch = useMemo(() => (file ? asPatch(file, page.headSha, page.baseSha) : null), [file, page.headSha, page.baseSha]);
  const lineIndex = file && diff.line ? commentLineIndex(file.lines, diff.line) : -1;
  const lineRequest = useMemo(() => (lineIndex >= 0 ? { index: lineIndex, serial: diff.serial } : null), [lineIndex, diff.serial]);

  // "Close PR diff" unless a dialog is open; before the panel and the table under it.
  useEscapeFirst(pullRequestViews.closeDiff, true);

  if (!file || !patch) return null;
  const notices = diffNotices(file, page, diff.line !== null && lineIndex < 0);
  return (
    <section className="pull-request-diff review-overlay" aria-label={`Pull request diff of ${file.path}`}>
      <header className="review-overlay-header">
        <span className="review-overlay-path" title={file.path}>
          {file.path}
        </span>
        <span className="review-overlay-side">{`${repository}#${number} · ${file.status} · ${id7(page.headSha)}`}</span>
        <span className="diff-toolbar" role="toolbar" aria-label="Pull request diff">
          <button type="button" aria-label="Previous changed file" title="Previous changed file" disabled={diff.file === 0} onClick={() => pullRequestViews.showFile(diff.file - 1)}>
            ‹
          </button>
          <span className="diff-hunk-count">{`${diff.file + 1} / ${count}`}</span>
          <button type="button" aria-label="Next changed file" title="Next changed file" disabled={diff.file + 1 >= count} onClick={() => pullRequestViews.showFile(diff.file + 1)}>
            ›
          </button>
          <select aria-label="Changed file" value={diff.file} onChange={(event) => pullRequestViews.showFile(Number(event.currentTarget.value))}>
            {page.files.map((entry, index) => (
              <option key={entry.path} value={index}>
                {fileOptionLabel(entry)}
              </option>
            ))}
          </select>
          <HunkButtons navigation={hunks} />
          <button type="button" aria-pressed={viewMode === "unified"} onClick={() => setViewMode("unified")}>
            Unified
          </button>
          <button type="button" aria-pressed={viewMode === "split"} onClick={() => setViewMode("split")}>
            Split
          </button>
          <button type="button" onClick={() => openOnGitHub(filesPageAddress(repository, number))}>
            Open PR files on GitHub
          </button>
          <button type="button" aria-label="Close PR diff" title="Close PR diff" onClick={pullRequestViews.closeDiff}>
            ×
          </button>
        </span>
      </header>
      {notices.map((notice) => (
        <p key={notice} className="pull-request-notice" role="note">
          {notice}
        </p>
      ))}
      {file.patchAvailable && file.lines.length > 0 && (
        <div className="review-overlay-body">
          <DiffView
            key={`${diff.file}:${file.path}`}
            patch={patch}
            viewMode={viewMode}
            displayMode="full"
            extraContext={NO_CONTEXT}
            onContext={() => undefined}
            find={null}
            onMatches={onMatches}
            blame={null}
            draft={null}
            onHunkCount={hunks.onHunkCount}
            hunkRequest={hunks.hunkRequest}
            lineRequest={lineRequest}
          />
        </div>
      )}
    </section>
  );
}
