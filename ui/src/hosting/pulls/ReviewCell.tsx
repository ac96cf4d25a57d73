// The review cell of a table row and its popover of reviewer verdicts, kept open while the
// pointer is on it and closing 120 ms after it leaves.
import { useEffect, useRef, useState } from "react";
import { shortDateTime } from "./detailsModel";
import { REVIEW_STATE_LABELS, reviewState } from "./pullRequestFilter";
import type { PullRequestListItem } from "./pullRequestRecords";
import { approvalsText, headSinceReviewText, latestReviewText, verdictLabel } from "./reviewTexts";

const CLOSE_DELAY_MS = 120;

export function ReviewCell({ item }: { item: PullRequestListItem }) {
  const [open, setOpen] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const cancelClose = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };
  const show = () => {
    cancelClose();
    setOpen(true);
  };
  const hide = () => {
    cancelClose();
    timer.current = setTimeout(() => setOpen(false), CLOSE_DELAY_MS);
  };
  useEffect(() => cancelClose, []);
  const state = reviewState(item);
  const latest = latestReviewText(item, shortDateTime);
  const head = headSinceReviewText(item.updatedSinceReview);
  return (
    <div
      className={`pr-review-cell tone-${state}`}
      data-pr-cell="review"
      tabIndex={0}
      onMouseEnter={show}
      onMouseLeave={hide}
      onFocus={show}
      onBlur={hide}
      onClick={(event) => event.stopPropagation()}
    >
      <span className="pr-review-state">{REVIEW_STATE_LABELS[state]}</span>
      <span className="pr-review-approvals">{approvalsText(item)}</span>
      {item.updatedSinceReview && <span className="pr-review-updated">Updated since review</span>}
      {open && (
        <div className="pr-review-popover" role="dialog" aria-label="Reviewer verdicts and requests" onMouseEnter={show} onMouseLeave={hide}>
          <h4>Reviewer verdicts and requests</h4>
          {latest && <p>{latest}</p>}
          {head && <p className="pr-review-head">{head}</p>}
          {item.reviewers.length === 0 ? (
            <p>No named reviewers yet.</p>
          ) : (
            <ul>
              {item.reviewers.map((reviewer) => (
                <li key={reviewer.name}>
                  <span className="pr-reviewer-name">{reviewer.name}</span> <span className="pr-reviewer-verdict">{verdictLabel(reviewer.verdict)}</span>
                </li>
              ))}
            </ul>
          )}
          {!item.reviewersComplete && <p>More details may be on GitHub.</p>}
        </div>
      )}
    </div>
  );
}
