// The folder and branch names the create-worktree dialog proposes, built from plain name parts
// so they are safe as one path component and as a branch name.
import type { CreationSource } from "./creationSources";
import { id7 } from "../common/shownIds";

/** The text trimmed and lower-cased, every run of other characters than a–z and 0–9 one "_". */
export function namePart(text: string, fallback: string): string {
  const part = text
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "_")
    .replace(/^_+|_+$/g, "");
  return part === "" ? fallback : part;
}

const repositoryPart = (repositoryName: string) => namePart(repositoryName, "repo");

/** A commit (or a detached HEAD) is named by its first seven characters. */
const sourceText = (source: CreationSource) => (source.sourceIsCommit || source.detached ? id7(source.branch) : source.branch);

export function proposedFolderName(repositoryName: string, source: CreationSource): string {
  return `${repositoryPart(repositoryName)}_${namePart(sourceText(source), "worktree")}`;
}

// The folder name without the repository's part: "default" for the repository's own name.
function folderLabel(repositoryName: string, folderName: string): string {
  const folder = namePart(folderName, "worktree");
  const repository = repositoryPart(repositoryName);
  if (folder === repository) return "default";
  if (folder.startsWith(`${repository}_`)) return folder.slice(repository.length + 1) || "worktree";
  return folder;
}

export function proposedBranchName(repositoryName: string, folderName: string): string {
  return `worktree/${folderLabel(repositoryName, folderName)}`;
}
