// The sidebar's branch and tag filters: plain text matches case-insensitively anywhere in the
// name; text written as /pattern/ is a regular expression (an invalid one matches nothing).
export function referenceMatcher(applied: string): (name: string) => boolean {
  const text = applied.trim();
  if (text === "") return () => true;
  const regex = /^\/(.+)\/([a-z]*)$/.exec(text);
  if (regex) {
    try {
      const pattern = new RegExp(regex[1], regex[2].replace(/[gy]/g, ""));
      return (name) => pattern.test(name);
    } catch {
      return () => false;
    }
  }
  const needle = text.toLowerCase();
  return (name) => name.toLowerCase().includes(needle);
}

export interface ReferenceEntry {
  fullName: string;
  displayName: string;
  kind: "branch" | "remote" | "tag" | string;
  target?: string;
  upstream?: string | null;
  ahead?: number | null;
  behind?: number | null;
  local?: boolean;
  remoteNames?: string[];
}

export type BranchMode = "local" | "remote" | "combined";

// The rows the branch section lists in a display mode.
export function branchRows(references: readonly ReferenceEntry[], mode: BranchMode): ReferenceEntry[] {
  const local = references.filter((entry) => entry.kind === "branch");
  const remote = references.filter((entry) => entry.kind === "remote" && !entry.displayName.endsWith("/HEAD"));
  if (mode === "local") return local;
  if (mode === "remote") return [...local, ...remote];
  const names = new Set(local.map((entry) => entry.displayName));
  return [...local, ...remote.filter((entry) => !names.has(entry.displayName.replace(/^[^/]+\//, "")))];
}
