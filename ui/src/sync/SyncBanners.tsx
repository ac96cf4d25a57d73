// The banners over the history that wait for the user's choice: the push-rejected prompt, the
// force-push prompt (hidden while a rejection is shown) and the upstream reset confirmation.
import { useWorkspace } from "../store/workspace";
import {
  cancelUpstreamReset,
  confirmForcePush,
  confirmUpstreamReset,
  dismissForcePush,
  dismissPushRejected,
  forcePushFromRejection,
  pullAndRebase,
  useSyncPrompts,
} from "./syncController";
import { REBASE_NOT_POSSIBLE } from "./syncTexts";
import "./sync.css";

export function SyncBanners({ path }: { path: string }) {
  const prompts = useSyncPrompts();
  const pending = useWorkspace().command.pending;
  const rejected = prompts.pushRejected?.path === path ? prompts.pushRejected : null;
  const force = !rejected && prompts.forcePush?.path === path ? prompts.forcePush : null;
  const reset = prompts.upstreamReset?.path === path ? prompts.upstreamReset : null;
  return (
    <>
      {rejected && (
        <div className="sync-banner warning" role="alert" data-prompt="push-rejected">
          <span className="sync-banner-text">{rejected.message}</span>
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
          <span className="sync-banner-text">{force.message}</span>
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
          <span className="sync-banner-text">{reset.message}</span>
          <button type="button" className="danger" disabled={pending} onClick={() => void confirmUpstreamReset()}>
            Reset branch
          </button>
          <button type="button" className="secondary" onClick={cancelUpstreamReset}>
            Cancel
          </button>
        </div>
      )}
    </>
  );
}
