// Pinned branches that are no longer local branches of their repository are forgotten.
import { readPinnedBranches, writePinnedBranches } from "../preferences/preferences";

export function prunePinned(
  pinned: Readonly<Record<string, readonly string[]>>,
  path: string,
  localBranchNames: readonly string[],
): Record<string, string[]> | null {
  const names = pinned[path];
  if (!names) return null;
  const local = new Set(localBranchNames);
  const kept = names.filter((name) => local.has(name));
  if (kept.length === names.length) return null;
  return { ...pinned, [path]: kept } as Record<string, string[]>;
}

export function prunePinnedBranches(path: string, answer: unknown): void {
  const names = (answer as { localBranchNames?: unknown } | null)?.localBranchNames;
  if (!Array.isArray(names)) return;
  const next = prunePinned(readPinnedBranches(), path, names.filter((name): name is string => typeof name === "string"));
  if (next) writePinnedBranches(next);
}

/** "Pin {branch}" adds the branch at the end of the repository's list; "Unpin" takes it out. */
export function togglePinned(pinned: Readonly<Record<string, readonly string[]>>, path: string, branch: string): Record<string, string[]> {
  const names = pinned[path] ?? [];
  const next = names.includes(branch) ? names.filter((name) => name !== branch) : [...names, branch];
  return { ...pinned, [path]: next } as Record<string, string[]>;
}

export function togglePinnedBranch(path: string, branch: string): void {
  writePinnedBranches(togglePinned(readPinnedBranches(), path, branch));
}
