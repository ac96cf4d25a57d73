import { describe, expect, it } from "vitest";
import { sidebarWorktreeRows } from "./worktreeRows";

describe("sidebar worktree rows", () => {
  const worktrees = [
    { path: "/p/my-app", name: "my-app", branch: "main" },
    { path: "/p/my_app_feature", name: "my_app_feature", branch: "feature" },
    { path: "/p/gone", name: "my-app-gone", branch: "old", stale: true },
    { path: "/p/other", name: "other", branch: null },
  ];
  const rows = sidebarWorktreeRows(worktrees, "my-app", "/p/my_app_feature", ["/p/my-app", "/p/my_app_feature"]);

  it.each([
    [0, { shortName: "default", action: "Go to tab", actionDisabled: false, removeLabel: null, active: false }],
    [1, { shortName: "feature", active: true, actionDisabled: true, removeLabel: null }],
    [2, { shortName: "gone", stale: true, action: "Open in tab", actionDisabled: true, tooltip: "Folder is missing: /p/gone", removeLabel: "Delete stale reference old" }],
    [3, { shortName: "default", openInTab: false, action: "Open in tab", actionDisabled: false, removeLabel: "Remove other worktree" }],
  ])("row %i", (index, expected) => {
    expect(rows[index]).toMatchObject(expected);
  });
});
