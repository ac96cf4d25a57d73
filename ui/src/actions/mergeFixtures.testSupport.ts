// A merge plan for tests: HEAD at "a…", the branch "topic" at "b…" one commit ahead.
import type { MergePlan, MergePlanKind } from "./mergeRecords";

const id = (digit: string) => digit.repeat(40);
export const HEAD = id("a");
export const TOPIC = id("b");

export const mergePlan = (kind: MergePlanKind, over: Partial<MergePlan> = {}): MergePlan => ({
  contractVersion: 1,
  target: TOPIC,
  targetName: "topic",
  head: HEAD,
  mergeBase: id("c"),
  subject: "Topic work",
  kind,
  commits: [{ id: TOPIC, subject: "Topic work" }],
  files: [],
  additions: 0,
  deletions: 0,
  dirtyPaths: [],
  commitCount: 1,
  fileCount: 0,
  ...over,
});

