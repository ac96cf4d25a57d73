// The form the side panel holds: a workflow run or a new pull request.
import type { HostingFormRequest } from "./hostingViews";
import { PullRequestFormPanel } from "./pulls/PullRequestFormPanel";
import { WorkflowFormPanel } from "./WorkflowDispatchForm";

export function HostingFormPanel({ request, side }: { request: HostingFormRequest; side: "left" | "right" }) {
  return request.kind === "workflow" ? <WorkflowFormPanel request={request} side={side} /> : <PullRequestFormPanel request={request} side={side} />;
}
