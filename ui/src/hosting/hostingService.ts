// The page's one hosting cache, answered by the backend, and the smaller caches of the dispatch
// form: manual-run support per workflow and the repository's environments.
import { queryHostingRepository, queryWorkflowEnvironments, queryWorkflowManualDispatch } from "../ipc";
import { setHostingRefresher } from "../ipc/hostingRefresh";
import { createHostingCache } from "./hostingCache";
import type { HostingWorkflow, WorkflowEnvironments } from "./hostingRecords";
import { pendingActions } from "./pendingActions";
import { createRequestCache } from "./requestCache";
import { parseWorkflowInputs } from "./workflowInputs";

export const hostingCache = createHostingCache({
  query: (provider, repository) => queryHostingRepository({ provider, repository }),
  now: Date.now,
  wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  pending: pendingActions,
});

export function installHostingRefresher(): () => void {
  setHostingRefresher((request) => hostingCache.refreshAfterPush(request));
  return () => setHostingRefresher(undefined);
}

const SUPPORT_LIFETIME_MS = 600_000;
const SUPPORT_PARALLEL = 4;
const supportCache = new Map<string, { supported: boolean; at: number }>();
const supportKey = (repository: string, workflow: Pick<HostingWorkflow, "id" | "path">) => `${repository.toLowerCase()}#${workflow.id}:${workflow.path}`;

export function knownManualDispatch(repository: string, workflow: HostingWorkflow, now = Date.now()): boolean | undefined {
  const entry = supportCache.get(supportKey(repository, workflow));
  return entry && now - entry.at < SUPPORT_LIFETIME_MS ? entry.supported : undefined;
}

// Reads the file of each active workflow whose support is not known, four at a time; a failure
// stays unknown and is asked again next time.
export async function loadManualDispatchSupport(repository: string, workflows: readonly HostingWorkflow[]): Promise<void> {
  const queue = workflows.filter((workflow) => workflow.state === "active" && knownManualDispatch(repository, workflow) === undefined);
  const worker = async () => {
    for (let next = queue.shift(); next; next = queue.shift()) {
      try {
        const text = await queryWorkflowManualDispatch({ repository, workflowId: next.id });
        if (typeof text !== "string") continue;
        supportCache.set(supportKey(repository, next), { supported: parseWorkflowInputs(text).ok, at: Date.now() });
      } catch {
        // unknown until the next load
      }
    }
  };
  await Promise.all(Array.from({ length: SUPPORT_PARALLEL }, worker));
}

const environments = createRequestCache<WorkflowEnvironments>({ lifetimeMs: 60_000, limit: 100, now: Date.now });

export function loadWorkflowEnvironments(repository: string): Promise<WorkflowEnvironments> {
  return environments.load(repository.toLowerCase(), "", () => queryWorkflowEnvironments({ repository }));
}
