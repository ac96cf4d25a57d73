// Commit details for the review's tests, and the reply that carries them.
import type { CommitDetails, CommitDetailsResult } from "../ipc/generated/commandResults";

export const commitDetails = (id: string, over: Partial<CommitDetails> = {}): CommitDetails => ({
  id,
  shortId: id.slice(0, 7),
  parents: ["p"],
  comparedParent: "p",
  authorName: "A",
  authorEmail: "a@x",
  authoredAt: 0,
  committerName: "A",
  committerEmail: "a@x",
  committedAt: 0,
  subject: "s",
  body: "s",
  notes: null,
  signature: { status: "", signer: null, key: null },
  files: [],
  additions: 0,
  deletions: 0,
  ...over,
});

export const detailsReply = (generation: number, commit: CommitDetails): CommitDetailsResult => ({ contractVersion: 1, generation, commit });
