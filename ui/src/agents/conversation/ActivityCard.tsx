// One action of the agent as a card: the heading (caret, label, sub-agent pill, the summary
// while folded, time and status) and the body (command or details, working folder, reason,
// changed files with their hunks, nested tasks, output).
import { useContext, useRef, type ReactNode } from "react";
import { activityStatusMark } from "./activityStatus";
import { activityHeadline, activityLabel, activityOutput, activitySummary, autoCollapses, startsCollapsed } from "./activityPresentation";
import { ActivityFiles } from "./ActivityFiles";
import { ConversationActionsContext } from "./conversationActions";
import type { Activity } from "./conversationTypes";
import { MessageTime } from "./MessageTime";
import { SubagentPill } from "./SubagentPill";
import { subagentMark } from "./subagentMark";
import { useCardFolding } from "./useCardFolding";

export function ActivityCard({ activity, occurredAt, running, nested }: { activity: Activity; occurredAt?: string; running?: boolean; nested?: ReactNode }) {
  const { agent } = useContext(ConversationActionsContext);
  const card = useRef<HTMLElement>(null);
  const folding = useCardFolding(card, !startsCollapsed(activity), autoCollapses(agent, activity), activity.status === "completed");
  const status = activityStatusMark(activity.status);
  const headline = activityHeadline(activity);
  const output = activityOutput(agent, activity);
  const summary = activitySummary(activity);
  const pill = activity.agent ? subagentMark(activity.agent.label, running ?? activity.status === "inProgress") : null;
  const detail = activity.detail ?? activity.cwd;

  return (
    <article
      ref={card}
      className={`conversation-activity${folding.open ? " open" : ""}`}
      data-activity-kind={activity.kind ?? "other"}
      data-message-id={activity.id}
      onPointerEnter={() => folding.hold(true)}
      onPointerLeave={() => folding.hold(false)}
      onFocus={() => folding.hold(true)}
      onBlur={() => folding.hold(false)}
    >
      <button type="button" className="conversation-activity-heading" aria-expanded={folding.open} onClick={folding.toggle}>
        <span className="conversation-caret" aria-hidden="true">
          {folding.open ? "▾" : "▸"}
        </span>
        <span className="conversation-activity-label">{activityLabel(agent, activity)}</span>
        {pill && <SubagentPill mark={pill} />}
        {!folding.open && summary && <span className="conversation-activity-summary">{summary}</span>}
        <span className="conversation-activity-end">
          <MessageTime occurredAt={occurredAt} />
          {status && (
            <span className={`conversation-activity-status is-${status.kind}`} title={activity.status} aria-label={activity.status}>
              {status.text}
            </span>
          )}
        </span>
      </button>
      {folding.open && (
        <div className="conversation-activity-body">
          {headline && (
            <div className="conversation-activity-field">
              <span className="conversation-field-name">{headline.name}</span>
              <code className="conversation-activity-title">{headline.text}</code>
            </div>
          )}
          {detail && <div className="conversation-activity-detail">{detail}</div>}
          {activity.reason && <div className="conversation-activity-reason">{activity.reason}</div>}
          {activity.files && activity.files.length > 0 && <ActivityFiles activity={activity} onBusy={folding.hold} />}
          {nested && <div className="conversation-activity-children">{nested}</div>}
          {output && (
            <div className="conversation-activity-field">
              <span className="conversation-field-name">Output</span>
              <pre className="conversation-activity-output">{output}</pre>
            </div>
          )}
        </div>
      )}
    </article>
  );
}
