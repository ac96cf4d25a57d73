import { describe, expect, it } from "vitest";
import { canRerun, defaultJob, jobsMessage, stateLabel } from "./runDetailsModel";
import { iso, run, T0 } from "./hostingFixtures.testSupport";
import type { WorkflowJob } from "./hostingRecords";

const job = (id: number, conclusion: string | null): WorkflowJob => ({ id, name: `j${id}`, status: "completed", conclusion, startedAt: null, completedAt: null, url: null, steps: [] });

describe("the run details", () => {
  const labels: [string, string | null, string][] = [
    ["in_progress", null, "in progress"],
    ["completed", "success", "Passed"],
    ["completed", "timed_out", "Timed out"],
    ["completed", "startup_failure", "startup failure"],
    ["completed", null, "Unknown"],
  ];
  it.each(labels)("a run %s / %s reads %s", (status, conclusion, label) => {
    expect(stateLabel({ status, conclusion })).toBe(label);
  });

  const reruns: [string, Parameters<typeof run>[0], boolean][] = [
    ["a finished run of today", {}, true],
    ["an active run", { status: "in_progress", conclusion: null }, false],
    ["attempt 49", { runAttempt: 49 }, true],
    ["attempt 50", { runAttempt: 50 }, false],
    ["an unknown attempt counts as 1", { runAttempt: null }, true],
    ["a run created 31 days ago", { createdAt: iso(T0 - 31 * 86_400_000) }, false],
  ];
  it.each(reruns)("%s may be re-run: %s", (_, overrides, allowed) => {
    expect(canRerun(run(overrides), T0 + 1_000)).toBe(allowed);
  });

  it("selects the first failed or timed-out job, else the first", () => {
    expect(defaultJob([job(1, "success"), job(2, "timed_out"), job(3, "failure")])?.id).toBe(2);
    expect(defaultJob([job(1, "success"), job(2, "skipped")])?.id).toBe(1);
  });

  it("says when jobs are loading, incomplete or absent", () => {
    expect([jobsMessage(true, [], true), jobsMessage(false, [job(1, null)], false), jobsMessage(false, [], true), jobsMessage(false, [job(1, null)], true)]).toEqual([
      " Loading jobs…",
      "Showing the first 1 jobs. Open GitHub for the remaining jobs.",
      "No jobs have appeared for this run yet.",
      null,
    ]);
  });
});
