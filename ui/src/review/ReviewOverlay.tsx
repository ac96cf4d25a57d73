// The open draft file's patch, read-only, in an overlay over the history: its hunks with the
// context around the changes, or what stands in for them (binary, too large, an image).
import { useEffect, useMemo, useRef, type KeyboardEvent } from "react";
import type { FilePatch, PatchLine } from "../ipc/generated/commandResults";
import { isImagePath, sizeText, visibleLineIndexes } from "./patchPresentation";
import { reviewDiff, useReviewDiff } from "./reviewController";
import type { ImageState } from "./reviewDiffStore";

export const FOCUS_REVIEW_PANEL_EVENT = "vellumark:focus-draft-review";

export function ReviewOverlay() {
  const state = useReviewDiff();
  const ref = useRef<HTMLDivElement>(null);
  const file = state.file;
  useEffect(() => {
    if (state.open) ref.current?.focus({ preventScroll: true });
  }, [state.open, file?.path, file?.staged]);
  if (!state.open || file === null) return null;

  const close = () => {
    reviewDiff.close();
    window.dispatchEvent(new Event(FOCUS_REVIEW_PANEL_EVENT));
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === "Escape" || event.key === "q") {
      event.preventDefault();
      close();
    }
  };
  return (
    <div className="review-overlay" role="region" aria-label={`Patch of ${file.path}`} tabIndex={-1} ref={ref} onKeyDown={onKeyDown}>
      <header className="review-overlay-header">
        <span className="review-overlay-path">{file.path}</span>
        <span className="review-overlay-side">{file.staged ? "Staged" : "Unstaged"}</span>
        <button type="button" className="icon-button small" aria-label="Close file diff" title="Close file diff" onClick={close}>
          ×
        </button>
      </header>
      <div className="review-overlay-body">
        <PatchBody patch={state.patch} loading={state.loading} error={state.error} image={state.image} path={file.path} />
      </div>
    </div>
  );
}

function PatchBody({ patch, loading, error, image, path }: { patch: FilePatch | null; loading: boolean; error: string | null; image: ImageState; path: string }) {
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
      </div>
    );
  }
  if (patch.binary) {
    if (isImagePath(path)) return <ImagePreview image={image} path={path} />;
    return (
      <div className="review-state">
        <strong>Binary file</strong>
        <p>Its contents cannot be displayed as a text diff.</p>
      </div>
    );
  }
  if (patch.lines.length === 0) return <div className="review-state">No textual changes</div>;
  return <PatchLines lines={patch.lines} />;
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

function PatchLines({ lines }: { lines: readonly PatchLine[] }) {
  const shown = useMemo(() => visibleLineIndexes(lines), [lines]);
  return (
    <table className="patch-lines">
      <tbody>
        {shown.map((index) => {
          const line = lines[index];
          if (line.kind === "hunk" || line.kind === "metadata" || line.kind === "noNewline") {
            return (
              <tr key={index} className={`patch-line ${line.kind}`}>
                <td className="patch-number" />
                <td className="patch-number" />
                <td className="patch-code">{line.content}</td>
              </tr>
            );
          }
          return (
            <tr key={index} className={`patch-line ${line.kind}`}>
              <td className="patch-number">{line.oldLine ?? ""}</td>
              <td className="patch-number">{line.newLine ?? ""}</td>
              <td className="patch-code">{line.content}</td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
