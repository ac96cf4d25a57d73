// The create-pull-request form's rules: its branch lists, what blocks the submit, and how an
// answer or a failure of the creation reads; the panel only renders them.
import type { HostingPullRequestSummary } from "../hostingRecords";
import type { CreatedPullRequest, PullRequestCreationOptions } from "./pullRequestDetailRecords";

/** The most Unicode scalar values a title holds, as GitHub and the backend count them. */
export const TITLE_LIMIT = 256;
const WEB_HOST = "https://github.com";

export const pullRequestListAddress = (repository: string) => `${WEB_HOST}/${repository}/pulls`;

/** A title's length in scalar values: an emoji is one, each combining mark one more. */
export const titleLength = (title: string): number => [...title].length;

/** The title as typed, cut after the limit's last scalar value (never inside a surrogate pair). */
export function limitedTitle(title: string): string {
  const characters = [...title];
  return characters.length <= TITLE_LIMIT ? title : characters.slice(0, TITLE_LIMIT).join("");
}

/** The repository's branches with its default branch first when the listing missed it. */
export function creationBranches(options: PullRequestCreationOptions, pushed: readonly string[] = []): string[] {
  const names = [...options.branches, ...pushed.filter((name) => !options.branches.includes(name))];
  return names.includes(options.defaultBranch) ? names : [options.defaultBranch, ...names];
}

export interface BranchOption {
  value: string;
  label: string;
}

export const OTHER_BRANCH = "\u0000other";

/** A branch select's entries: the prompt, the current value when unlisted, the list, and free entry while incomplete. */
export function branchOptions(names: readonly string[], current: string, complete: boolean): BranchOption[] {
  const entries: BranchOption[] = [{ value: "", label: "Choose a branch" }];
  if (current !== "" && !names.includes(current)) entries.push({ value: current, label: `${current} (not on GitHub)` });
  for (const name of names) entries.push({ value: name, label: name });
  if (!complete) entries.push({ value: OTHER_BRANCH, label: "Another branch…" });
  return entries;
}

/** The open pull request that already joins the two branches. */
export function existingPullRequest(options: PullRequestCreationOptions, head: string, base: string): HostingPullRequestSummary | null {
  if (head === "" || base === "") return null;
  return options.openPullRequests.find((pull) => pull.branch === head && pull.targetBranchName === base) ?? null;
}

/** The source must be pushed first: the listing is complete and lacks it. */
export function sourceMissingOnGitHub(options: PullRequestCreationOptions, head: string, pushed: readonly string[] = []): boolean {
  return head !== "" && options.branchesComplete && !options.branches.includes(head) && !pushed.includes(head);
}

export interface SubmitState {
  title: string;
  head: string;
  base: string;
  existing: boolean;
  pending: boolean;
  generating: boolean;
  uncertain: boolean;
  /** The source is on GitHub, or it is missing and will be pushed first. */
  sourceReady: boolean;
}

export function canSubmit(state: SubmitState): boolean {
  const title = state.title.trim();
  return (
    title !== "" &&
    titleLength(title) <= TITLE_LIMIT &&
    state.head !== "" &&
    state.base !== "" &&
    state.head !== state.base &&
    !state.existing &&
    !state.pending &&
    !state.generating &&
    !state.uncertain &&
    state.sourceReady
  );
}

const UNCERTAIN_MARKS = ["may have been accepted", "unexpected creation status", "Check GitHub before retrying"];

/** A failure that leaves open whether GitHub created the pull request; only once creation was sent. */
export function isUncertainFailure(message: string, creationStarted: boolean): boolean {
  return creationStarted && UNCERTAIN_MARKS.some((mark) => message.includes(mark));
}

export interface CreationResult {
  text: string;
  openLabel: string;
  url: string;
}

export function creationResult(created: CreatedPullRequest, repository: string): CreationResult {
  if (!created.verified || created.number === null) {
    return {
      text: "GitHub accepted the request. Check GitHub before creating another pull request.",
      openLabel: "Open pull requests on GitHub",
      url: created.url || pullRequestListAddress(repository),
    };
  }
  return {
    text: created.created ? `Created pull request #${created.number}.` : `Pull request #${created.number} already exists for these branches.`,
    openLabel: `Open #${created.number} on GitHub`,
    url: created.url,
  };
}

/** Where the form stands after a submit: editable again, locked on an uncertain outcome, or done. */
export type CreationOutcome =
  | { phase: "failed"; message: string }
  | { phase: "uncertain"; message: string; checkUrl: string }
  | { phase: "done"; result: CreationResult; verified: boolean };

export function creationOutcome(repository: string, answer: { created: CreatedPullRequest } | { failure: string; creationStarted: boolean }): CreationOutcome {
  if ("created" in answer) return { phase: "done", result: creationResult(answer.created, repository), verified: answer.created.verified && answer.created.number !== null };
  if (isUncertainFailure(answer.failure, answer.creationStarted)) return { phase: "uncertain", message: answer.failure, checkUrl: pullRequestListAddress(repository) };
  return { phase: "failed", message: answer.failure };
}

/** The form takes no more edits or submits. */
export const isLocked = (outcome: CreationOutcome | null) => outcome !== null && outcome.phase !== "failed";
