// One shipped component: a collapsible entry with its source link and notice texts.
import { useState } from "react";
import { openExternalUrl } from "../ipc";
import { componentSummary, hasWebSource, type NoticePackage } from "./notices";
import { noticeParagraphs } from "./noticeText";

export function ComponentNotices({ item, texts }: { item: NoticePackage; texts: Record<string, string> }) {
  const [failure, setFailure] = useState<string | null>(null);
  return (
    <details className="component-notices">
      <summary>{componentSummary(item)}</summary>
      <div className="component-notices-body">
        {hasWebSource(item) && (
          <div className="component-source">
            <button
              type="button"
              className="secondary"
              onClick={() => {
                setFailure(null);
                openExternalUrl(item.source!).catch(() => setFailure("Could not open the source page."));
              }}
            >
              Source code
            </button>
            {failure && (
              <span className="settings-failure" role="alert">
                {failure}
              </span>
            )}
          </div>
        )}
        {item.notices.map((notice) => (
          <div key={`${notice.file}:${notice.sha256}`} className="component-notice">
            <small className="component-notice-file">{notice.file}</small>
            <NoticeText text={texts[notice.sha256] ?? ""} />
          </div>
        ))}
      </div>
    </details>
  );
}

// Reflowed so that the column wraps each paragraph once; it scrolls with the settings around it.
function NoticeText({ text }: { text: string }) {
  return (
    <div className="component-notice-text">
      {noticeParagraphs(text).map((lines, index) => (
        <p key={index}>
          {lines.map((line, at) => (
            <span key={at}>
              {at > 0 && <br />}
              {line}
            </span>
          ))}
        </p>
      ))}
    </div>
  );
}
