// The short lists a confirmation shows of what a plan touches: paths, commits and the file
// summary line. Each gives the lines of one paragraph.
import type { PlannedCommit } from "./actionRecords";

export const PATH_PREVIEW_LIMIT = 8;
export const COMMIT_PREVIEW_LIMIT = 6;

import { id7 } from "../common/shownIds";

export { id7 };

import { counted } from "../common/counts";

export { counted };

/** `total` counts every path where the plan lists only the first ones. */
export function pathPreview(paths: readonly string[], limit = PATH_PREVIEW_LIMIT, total = paths.length): string[] {
  const lines = paths.slice(0, limit).map((path) => `- ${path}`);
  if (total > lines.length) lines.push(`- ...and ${total - lines.length} more`);
  return lines;
}

/** `total` counts every commit where the plan lists only the first ones. */
export function commitPreview(commits: readonly PlannedCommit[], total = commits.length): string[] {
  const lines = commits.slice(0, COMMIT_PREVIEW_LIMIT).map((commit) => `- ${id7(commit.id)} ${commit.subject}`);
  if (total > lines.length) lines.push(`- ...and ${total - lines.length} more commits`);
  return lines;
}

export function fileSummary(files: number, additions: number, deletions: number): string {
  return `${counted(files, "changed file")}, +${additions} -${deletions}`;
}

/** A confirmation's or notice's text: paragraphs of lines, an empty line between paragraphs. */
export function paragraphs(...blocks: readonly (string | readonly string[] | null)[]): string {
  return blocks
    .filter((block): block is string | readonly string[] => block !== null)
    .map((block) => (typeof block === "string" ? block : block.join("\n")))
    .join("\n\n");
}
