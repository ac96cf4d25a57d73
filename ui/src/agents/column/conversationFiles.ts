// Opening a file named in a conversation: the column takes only files of the conversation's own
// repository (never of an empty origin), checks that a hunk the card points at is still in the
// working tree, brings the repository to the front and opens the file in the review: with a
// line as it is on disk, otherwise after reading the working tree again, on its staged side
// when only the index changed it.
import type { WorkingTreeStatusEntry } from "../../repository/types";
import type { FileOpenRequest } from "../conversation/linkActions";

/** What the review needs to know of a file's status. */
export type FileStatus = Pick<WorkingTreeStatusEntry, "path" | "staged" | "unstaged" | "untracked" | "conflicted">;

export interface ReviewTarget {
  path: string;
  staged: boolean;
  conflicted?: boolean;
  /** The line to bring into view (as numbered in the working tree). */
  line?: number;
}

export interface ConversationFileHost {
  /** The hunks of the file's unstaged or staged patch now (three lines of context). */
  hunkCount(repositoryPath: string, filePath: string, staged: boolean): Promise<number>;
  /** Brings the repository to the front of the window; false when it cannot be shown. */
  showRepository(repositoryPath: string): Promise<boolean>;
  /** Reads the working tree of the repository in front again. */
  refreshWorkingTree(): Promise<readonly FileStatus[] | null>;
  openInReview(target: ReviewTarget): void;
}

export interface ConversationOrigin {
  repositoryPath: string;
  emptyOrigin: boolean;
}

const DRIVE = /^[a-z]:\//i;
const slashed = (path: string): string => path.replaceAll("\\", "/");
const withoutTrailingSlash = (path: string): string => (path.length > 1 ? path.replace(/\/+$/, "") : path);

/** Whether two spellings of a folder name the same one. */
export const samePath = (left: string, right: string): boolean => withoutTrailingSlash(slashed(left)) === withoutTrailingSlash(slashed(right));

function relativeInside(path: string): string | null {
  // "~/" is the user's home, not a folder of the repository.
  if (path === "" || path.includes("\\") || path.startsWith("/") || path.startsWith("~/") || DRIVE.test(path)) return null;
  return path.split("/").some((segment) => segment === "" || segment === "." || segment === "..") ? null : path;
}

/**
 * The repository-relative path of a file of the repository, else null. The agent's own file
 * cards name absolute paths, so a path under the repository's folder counts as its remainder.
 */
export function repositoryFilePath(path: string, repositoryPath: string): string | null {
  const absolute = slashed(path);
  if (!absolute.startsWith("/") && !DRIVE.test(absolute)) return relativeInside(path);
  const root = withoutTrailingSlash(slashed(repositoryPath));
  if (root === "" || !absolute.startsWith(`${root}/`)) return null;
  return relativeInside(absolute.slice(root.length + 1));
}

async function hunkStillThere(host: ConversationFileHost, repositoryPath: string, filePath: string, index: number): Promise<boolean> {
  if (!Number.isInteger(index) || index < 0) return false;
  try {
    if ((await host.hunkCount(repositoryPath, filePath, false)) > index) return true;
    return (await host.hunkCount(repositoryPath, filePath, true)) > index;
  } catch {
    // A patch that cannot be read has no hunk to show.
    return false;
  }
}

function draftTarget(path: string, entry: FileStatus | undefined): ReviewTarget {
  if (entry?.conflicted) return { path, staged: false, conflicted: true };
  const stagedOnly = entry !== undefined && entry.staged && !entry.unstaged && !entry.untracked;
  return { path, staged: stagedOnly };
}

/** Opens the file; false when it is not one the review can show (or the hunk is gone). */
export async function openConversationFile(request: FileOpenRequest, origin: ConversationOrigin, host: ConversationFileHost): Promise<boolean> {
  if (origin.emptyOrigin) return false;
  const path = repositoryFilePath(request.path, origin.repositoryPath);
  if (path === null) return false;
  const hunkIndex = request.hunkIndex ?? null;
  if (hunkIndex !== null && !(await hunkStillThere(host, origin.repositoryPath, path, hunkIndex))) return false;
  if (!(await host.showRepository(origin.repositoryPath))) return false;
  if (request.line !== undefined && request.line !== null) {
    host.openInReview({ path, staged: false, line: request.line });
    return true;
  }
  const entries = await host.refreshWorkingTree();
  host.openInReview(draftTarget(path, entries?.find((entry) => entry.path === path)));
  return true;
}
