// A reference listing's entry for the reference tests: local unless remote, nothing optional set.
import type { ReferenceEntry } from "../ipc/generated/commandResults";

const PREFIX = { branch: "refs/heads/", remote: "refs/remotes/", tag: "refs/tags/" } as const;

export const referenceEntry = (kind: "branch" | "remote" | "tag", displayName: string, over: Partial<ReferenceEntry> = {}): ReferenceEntry => ({
  fullName: PREFIX[kind] + displayName,
  displayName,
  kind,
  target: "a".repeat(40),
  peeledTarget: null,
  upstream: null,
  ahead: 0,
  behind: 0,
  local: kind !== "remote",
  remoteNames: [],
  tagCreatedAt: null,
  tagAuthorName: null,
  tagAuthorEmail: null,
  headAuthoredAt: null,
  headAuthorName: null,
  headAuthorEmail: null,
  ...over,
});
