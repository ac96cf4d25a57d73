// Result checks of the wrappers that verify a reply before anyone uses it. Each throws a
// ResultCheckError with its own message; nothing of a rejected result is used.

export class ResultCheckError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ResultCheckError";
  }
}

type Json = Record<string, unknown>;

export const UPSTREAM_RESET_PLAN_INVALID =
  "Git returned an invalid upstream reset plan; reset is unavailable.";
export const BRANCH_WORKTREE_UNVERIFIED =
  "The branch worktree could not be verified. Refresh before deleting it.";
export const BRANCH_UPSTREAM_UNVERIFIED =
  "The current branch upstream could not be verified. Refresh the branch before trying again.";
export const WORKFLOW_PUSH_PLAN_UNEXPECTED = "Unexpected workflow branch push plan.";
export const CHANGED_UPSTREAM_TAGS_UNVERIFIED =
  "The changed upstream tags could not be verified. Local tags were not changed.";
export const SHELL_DISCOVERY_INVALID = "Shell discovery returned an invalid response";

const MAX_SAFE_COUNT = 2 ** 53 - 1;

function isObject(value: unknown): value is Json {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

export function isObjectId(value: unknown): boolean {
  return typeof value === "string" && /^(?:[0-9a-fA-F]{40}|[0-9a-fA-F]{64})$/.test(value);
}

function isCount(value: unknown): boolean {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= MAX_SAFE_COUNT;
}

function isNonEmpty(value: unknown): value is string {
  return typeof value === "string" && value.length > 0;
}

function isNonBlank(value: unknown): value is string {
  return typeof value === "string" && value.trim().length > 0;
}

function require(condition: boolean, message: string): asserts condition {
  if (!condition) throw new ResultCheckError(message);
}

export function withoutRemotePrefix(upstream: string): string {
  if (upstream.startsWith("refs/remotes/")) return upstream.slice("refs/remotes/".length);
  if (upstream.startsWith("remotes/")) return upstream.slice("remotes/".length);
  return upstream;
}

export function checkUpstreamResetPlan<T>(plan: T, branch: string, upstream: string): T {
  const p = plan as unknown;
  require(
    isObject(p) &&
      p.branch === branch &&
      typeof p.upstream === "string" &&
      p.upstream === withoutRemotePrefix(upstream) &&
      isObjectId(p.head) &&
      isObjectId(p.target) &&
      typeof p.current === "boolean" &&
      isCount(p.localAhead) &&
      isCount(p.remoteAhead),
    UPSTREAM_RESET_PLAN_INVALID,
  );
  return plan;
}

export function checkBranchDeletionPlan<T>(plan: T, branch: string): T {
  const p = plan as unknown;
  require(isObject(p) && p.branch === branch, BRANCH_WORKTREE_UNVERIFIED);
  const worktree = p.worktree;
  if (worktree !== undefined && worktree !== null) {
    require(
      isObject(worktree) &&
        isNonEmpty(worktree.path) &&
        isNonEmpty(worktree.name) &&
        worktree.branch === branch &&
        worktree.head === p.target &&
        isNonEmpty(p.deletionPath),
      BRANCH_WORKTREE_UNVERIFIED,
    );
  }
  return plan;
}

export function checkBranchUpstream<T>(result: T, branch: string, expectedTarget: string): T {
  const r = result as unknown;
  require(
    isObject(r) &&
      r.branch === branch &&
      r.target === expectedTarget &&
      (r.upstream === null || isNonBlank(r.upstream)) &&
      (r.suggestedUpstream === null || isNonBlank(r.suggestedUpstream)) &&
      Array.isArray(r.remoteBranches) &&
      r.remoteBranches.every(isNonBlank),
    BRANCH_UPSTREAM_UNVERIFIED,
  );
  return result;
}

export function checkWorkflowBranchPushPlan<T>(plan: T, branch: string, remote: string): T {
  const p = plan as unknown;
  require(
    isObject(p) &&
      p.branch === branch &&
      p.remote === remote &&
      typeof p.needsPush === "boolean" &&
      isObjectId(p.head) &&
      (p.unpushedCommits === null || isCount(p.unpushedCommits)),
    WORKFLOW_PUSH_PLAN_UNEXPECTED,
  );
  return plan;
}

export function checkChangedUpstreamTags(result: unknown, requestedNames: readonly string[]): unknown[] {
  const names = new Set(requestedNames);
  require(isObject(result) && Array.isArray(result.plans), CHANGED_UPSTREAM_TAGS_UNVERIFIED);
  for (const plan of result.plans as unknown[]) {
    require(
      isObject(plan) &&
        plan.contractVersion === 1 &&
        isNonEmpty(plan.remote) &&
        isNonEmpty(plan.fetchUrl) &&
        Array.isArray(plan.tags) &&
        plan.tags.length > 0 &&
        plan.tags.every(
          (tag: unknown) =>
            isObject(tag) &&
            typeof tag.name === "string" &&
            names.has(tag.name) &&
            isObjectId(tag.localTarget) &&
            isObjectId(tag.remoteTarget),
        ),
      CHANGED_UPSTREAM_TAGS_UNVERIFIED,
    );
  }
  return result.plans as unknown[];
}

export interface InstalledShell {
  name: string;
  path: string;
  [key: string]: unknown;
}

export interface InstalledShells {
  shells: InstalledShell[];
  defaultShell: string | null;
}

export function checkInstalledShells(result: unknown): InstalledShells {
  require(
    isObject(result) && Array.isArray(result.shells) && isNonBlank(result.defaultShell),
    SHELL_DISCOVERY_INVALID,
  );
  const shells = (result.shells as unknown[]).filter(
    (shell): shell is InstalledShell => isObject(shell) && isNonBlank(shell.name) && isNonBlank(shell.path),
  );
  return { ...result, shells, defaultShell: result.defaultShell };
}
