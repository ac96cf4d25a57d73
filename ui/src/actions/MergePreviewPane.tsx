// The merge preview pane, in place of the commit details: what the planned merge brings in and
// the button that carries it out.
import { useWorkspace } from "../store/workspace";
import { closeMergePreview, mergeShownPreview } from "./actionsController";
import { id7 } from "./previews";
import {
  PREVIEW_COMMIT_LIMIT,
  PREVIEW_FILE_LIMIT,
  PREVIEW_TITLE,
  previewButton,
  previewDescription,
  previewDirtyWarning,
  previewHeading,
  previewSummary,
  type MergePreview,
} from "./mergeTexts";
import "./mergePreview.css";

export function MergePreviewPane({ preview }: { preview: MergePreview }) {
  const pending = useWorkspace().command.pending;
  const { plan } = preview;
  const button = previewButton(preview, pending);
  const dirty = previewDirtyWarning(plan);
  return (
    <aside className="history-details merge-preview" aria-label={PREVIEW_TITLE}>
      <header className="merge-preview-header">
        <div>
          <h3>{PREVIEW_TITLE}</h3>
          <p className="merge-preview-heading">{previewHeading(preview)}</p>
        </div>
        <button type="button" className="icon-button small" aria-label="Close preview" title="Close preview" disabled={pending} onClick={closeMergePreview}>
          ×
        </button>
      </header>
      <p className="merge-preview-description">{previewDescription(preview)}</p>
      {dirty && <p className="merge-preview-dirty">{dirty}</p>}
      <dl className="merge-preview-summary">
        {previewSummary(plan).map(([term, value]) => (
          <div key={term}>
            <dt>{term}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      {plan.commits.length > 0 && (
        <ul className="merge-preview-list" aria-label="Incoming commits">
          {plan.commits.slice(0, PREVIEW_COMMIT_LIMIT).map((commit) => (
            <li key={commit.id}>
              <code>{id7(commit.id)}</code> {commit.subject}
            </li>
          ))}
        </ul>
      )}
      {plan.files.length > 0 && (
        <ul className="merge-preview-list" aria-label="Changed files">
          {plan.files.slice(0, PREVIEW_FILE_LIMIT).map((file) => (
            <li key={file.path}>
              <span className="merge-preview-path">{file.path}</span>
              <span className="merge-preview-lines">
                +{file.additions ?? 0} -{file.deletions ?? 0}
              </span>
            </li>
          ))}
        </ul>
      )}
      <footer className="merge-preview-footer">
        <button type="button" className="primary" disabled={!button.enabled} onClick={() => void mergeShownPreview()}>
          {button.label}
        </button>
        {button.reason && <span className="merge-preview-reason">{button.reason}</span>}
      </footer>
    </aside>
  );
}
