import { describe, expect, it } from "vitest";
import type { queryCommitHistory, queryWorkingTreeStatus, showMainWindow } from "./index";
import type { RepositoryState as ArgumentState } from "./generated/commandArguments";
import type { CommitHistoryPage, RepositoryState as RecordState, WorkingTreeStatus } from "./generated/commandResults";

// Compile-time checks: ui.typecheck fails when one of these stops holding.
type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;
const checks: [
  Same<ArgumentState, RecordState>,
  Same<Awaited<ReturnType<typeof queryCommitHistory>>, CommitHistoryPage>,
  Same<Awaited<ReturnType<typeof queryWorkingTreeStatus>>, WorkingTreeStatus>,
  Same<Awaited<ReturnType<typeof showMainWindow>>, null>,
  Same<Parameters<typeof showMainWindow>, []>,
] = [true, true, true, true, true];

describe("the command contract's types", () => {
  it("types each built command's reply by the backend's record and its arguments by its row", () => {
    expect(checks.every(Boolean)).toBe(true);
  });
});
