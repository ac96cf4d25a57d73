// Where a view shows the details panel of the pull request opened from it, with that panel's
// diff over the rest of the view; the container carries the class "pull-request-host".
import { PullRequestDetailsPanel } from "./PullRequestDetailsPanel";
import { PullRequestDiffView } from "./PullRequestDiffView";
import { usePullRequestPanel } from "./pullRequestPanel";
import { usePullRequestViews } from "./pullRequestViews";

export function PullRequestPanelSlot({ owner }: { owner: string }) {
  const request = usePullRequestPanel(owner);
  const { diff, side } = usePullRequestViews();
  if (!request) return null;
  return (
    <>
      {diff?.owner === owner && (
        <div className={`pull-request-diff-layer panel-${side}`}>
          <PullRequestDiffView key={`${diff.repository}#${diff.number}`} diff={diff} />
        </div>
      )}
      <PullRequestDetailsPanel key={`${request.item.repository}#${request.item.number}`} request={request} />
    </>
  );
}
