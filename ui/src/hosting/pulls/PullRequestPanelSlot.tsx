// Where a pull-request table shows the details panel of the row opened from it; the panel
// itself is drawn by the details view.
import { usePullRequestPanel } from "./pullRequestPanel";

export function PullRequestPanelSlot({ owner }: { owner: string }) {
  const request = usePullRequestPanel(owner);
  if (!request) return null;
  return null;
}
