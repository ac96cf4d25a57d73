// The banners over the history that wait for the user's choice: the push-rejected prompt, the
// force-push prompt (hidden while a rejection is shown), the upstream reset confirmation and
// one banner per remote whose tags moved upstream.
import { useWorkspace } from "../store/workspace";
import {
  cancelUpstreamReset,
  confirmForcePush,
  confirmUpstreamReset,
  dismissForcePush,
  dismissPushRejected,
  forcePushFromRejection,
  ignoreTags,
  pullAndRebase,
  reconcileTags,
  useSyncPrompts,
  useTagPlans,
} from "./syncController";
import { IGNORE_TAGS_TITLE, RECONCILE_QUESTION, tagPlanHeading, tagTargetsTitle } from "./remoteReferenceTexts";
import { REBASE_NOT_POSSIBLE } from "./syncTexts";
import "./sync.css";
import { shownName, shownText } from "../common/shownNames";

export function SyncBanners({ path }: { path: string }) {
  const prompts = useSyncPrompts();
  const pending = useWorkspace().command.pending;
  const rejected = prompts.pushRejected?.path === path ? prompts.pushRejected : null;
  const force = !rejected && prompts.forcePush?.path === path ? prompts.forcePush : null;
  const reset = prompts.upstreamReset?.path === path ? prompts.upstreamReset : null;
  const tagPlans = useTagPlans();
  const moved = tagPlans.path === path ? tagPlans.plans : [];
  return (
    <>
      {rejected && (
        <div className="sync-banner warning" role="alert" data-prompt="push-rejected">
          <span className="sync-banner-text">{shownText(rejected.message)}</span>
          <button
            type="button"
            className="primary"
            disabled={pending || !rejected.canRebase}
            title={rejected.canRebase ? undefined : REBASE_NOT_POSSIBLE}
            onClick={() => void pullAndRebase()}
          >
            {rejected.source === "pull" ? "Rebase local commits after pull" : "Pull and rebase"}
          </button>
          {rejected.source === "pull" ? (
            <button type="button" className="secondary" disabled={pending} onClick={dismissPushRejected}>
              Cancel
            </button>
          ) : (
            <button type="button" className="danger" disabled={pending} onClick={() => void forcePushFromRejection()}>
              Force push with lease
            </button>
          )}
          <button type="button" className="icon-button small" aria-label="Dismiss" title="Dismiss" onClick={dismissPushRejected}>
            ×
          </button>
        </div>
      )}
      {force && (
        <div className="sync-banner danger" role="alert" data-prompt="force-push">
          <span className="sync-banner-text">{shownText(force.message)}</span>
          {force.target.kind === "stack" && (
            <ul className="sync-banner-list" aria-label="Stack branches">
              {force.target.plan.branches.map((branch) => (
                <li key={branch.branch}>{shownName(branch.branch)}</li>
              ))}
            </ul>
          )}
          <button type="button" className="danger" disabled={pending} onClick={() => void confirmForcePush()}>
            Confirm force push
          </button>
          <button type="button" className="secondary" onClick={dismissForcePush}>
            Cancel
          </button>
        </div>
      )}
      {reset && (
        <div className="sync-banner warning" role="alert" data-prompt="upstream-reset">
          <span className="sync-banner-text">{shownText(reset.message)}</span>
          <button type="button" className="danger" disabled={pending} onClick={() => void confirmUpstreamReset()}>
            Reset branch
          </button>
          <button type="button" className="secondary" onClick={cancelUpstreamReset}>
            Cancel
          </button>
        </div>
      )}
      {moved.map((plan) => (
        <div key={plan.remote} className="sync-banner warning" role="alert" data-prompt="tag-reconciliation" data-remote={plan.remote}>
          <span className="sync-banner-text">{shownText(tagPlanHeading(plan))}</span>
          <ul className="sync-banner-list" aria-label="Changed tags">
            {plan.tags.map((tag) => (
              <li key={tag.name} title={tagTargetsTitle(tag)}>
                {shownName(tag.name)}
              </li>
            ))}
          </ul>
          <span className="sync-banner-text">{RECONCILE_QUESTION}</span>
          <button type="button" className="primary" disabled={pending} onClick={() => void reconcileTags(plan)}>
            Reconcile
          </button>
          <button type="button" className="secondary" title={IGNORE_TAGS_TITLE} onClick={() => ignoreTags(plan)}>
            Ignore
          </button>
        </div>
      ))}
    </>
  );
}
