// One row of the pull-request table.
import { memo, type KeyboardEvent, type MouseEvent } from "react";
import { Icon } from "../../common/icons";
import { dateText } from "../../common/shownDates";
import { openOnGitHub } from "../HostingSections";
import { shortDateTime } from "./detailsModel";
import { LinkedIssues } from "./LinkedIssues";
import type { PullRequestListItem } from "./pullRequestRecords";
import { ageText, changesText, checksLabel, mergeLabel } from "./pullRequestTable";
import { ReviewCell } from "./ReviewCell";

const day = (time: string) => dateText(new Date(time));

type Tone = "good" | "bad" | "waiting" | "unknown";
const CHECKS_TONE: Readonly<Record<ReturnType<typeof checksLabel>, Tone>> = { Passing: "good", Failing: "bad", "In progress": "waiting", Unknown: "unknown" };
const MERGE_TONE: Readonly<Record<ReturnType<typeof mergeLabel>, Tone>> = { Clear: "good", Conflicts: "bad", Checking: "waiting" };

// A state cell: a coloured mark for the eye scanning the column, the words for everyone.
function StateMark({ tone, text }: { tone: Tone; text: string }) {
  return (
    <span className={`pr-state tone-${tone}`} title={text}>
      <span className="pr-state-mark" aria-hidden="true" />
      <span className="pr-state-text">{text}</span>
    </span>
  );
}

interface RowProps {
  item: PullRequestListItem;
  showRepository: boolean;
  now: number;
  behind: string;
  unresolved: string;
  onOpen(item: PullRequestListItem): void;
  onMenu(event: MouseEvent, item: PullRequestListItem): void;
}

// Clicks on buttons, links and the review cell do their own thing; the rest of the row opens it.
// Rows redraw only when their own values change, so a page arriving leaves them be.
export const PullRequestRow = memo(function PullRequestRow({ item, showRepository, now, behind, unresolved, onOpen, onMenu }: RowProps) {
  const inside = (target: EventTarget) => (target as HTMLElement).closest("button, a, [data-pr-cell], input") !== null;
  const closedTime = item.closedAt;
  const ageTime = closedTime ?? item.createdAt;
  return (
    <tr
      className="pr-row"
      data-pull-request={`${item.repository}#${item.number}`}
      tabIndex={0}
      onClick={(event) => {
        if (!inside(event.target)) onOpen(item);
      }}
      onKeyDown={(event: KeyboardEvent) => {
        if ((event.key === "Enter" || event.key === " ") && event.target === event.currentTarget) {
          event.preventDefault();
          onOpen(item);
        }
      }}
      onContextMenu={(event) => onMenu(event, item)}
    >
      <td className="pr-number">{`#${item.number}`}</td>
      <td className="pr-title-cell">
        <div className="pr-title-line">
          <span className="pr-title">{item.title}</span>
          {item.draft && <span className="pr-draft">Draft</span>}
          <button type="button" className="icon-button small" aria-label={`Open pull request #${item.number} on GitHub`} title="Open on GitHub" onClick={() => openOnGitHub(item.url)}>
            <Icon name="externalLink" />
          </button>
        </div>
        <div className="pr-meta">
          {showRepository && <span>{item.repository}</span>}
          <span>{`→ ${item.baseRefName}`}</span>
          <span>{item.author}</span>
          <span>{day(item.createdAt)}</span>
          {(item.linkedIssueCount ?? 0) > 0 && <LinkedIssues item={item} />}
        </div>
        {(item.assignees.length > 0 || item.labels.length > 0) && (
          <div className="pr-meta pr-meta-labels">
            {item.assignees.length > 0 && <span>{`Assigned: ${item.assignees.join(", ")}`}</span>}
            {item.labels.map((label) => (
              <span key={label.name} className="pr-label" style={{ borderColor: /^[0-9a-f]{6}$/i.test(label.color) ? `#${label.color}` : undefined }}>
                {label.name}
              </span>
            ))}
          </div>
        )}
      </td>
      <td>
        <ReviewCell item={item} />
      </td>
      <td className="pr-count-cell" title="Unresolved comments">
        {unresolved}
      </td>
      <td>
        <StateMark tone={CHECKS_TONE[checksLabel(item.checks)]} text={`Checks: ${checksLabel(item.checks)}`} />
      </td>
      <td>
        <StateMark tone={MERGE_TONE[mergeLabel(item.mergeable)]} text={`Merge: ${mergeLabel(item.mergeable)}`} />
      </td>
      <td className="pr-count-cell" title="Commits behind the merge target">
        {behind}
      </td>
      <td title={`${closedTime ? "Closed" : "Opened"} ${shortDateTime(ageTime)}`}>{ageText(ageTime, now)}</td>
      <td className="pr-changes">{changesText(item)}</td>
      <td>{ageText(item.updatedAt, now)}</td>
    </tr>
  );
});
