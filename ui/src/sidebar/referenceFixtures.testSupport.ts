// A reference listing's entry for the reference tests: local unless remote, nothing optional set.
import type { ReferenceEntry } from "../ipc/generated/commandResults";
import { newReferenceEntry } from "./referenceTree";

const PREFIX = { branch: "refs/heads/", remote: "refs/remotes/", tag: "refs/tags/" } as const;

export const referenceEntry = (kind: "branch" | "remote" | "tag", displayName: string, over: Partial<ReferenceEntry> = {}): ReferenceEntry =>
  newReferenceEntry(PREFIX[kind] + displayName, displayName, kind, "a".repeat(40), over);
