import { describe, expect, it } from "vitest";
import type { StashEntry } from "../history/types";
import { draftBuckets } from "./draftBuckets";
import { createFileActions, DISCARD_ALL_QUESTION, discardFilesText, discardQuestion, untrackQuestion, type FileActionBackend, type ShownFile } from "./fileActions";
import { conflicted, entry, untracked } from "./reviewFixtures.testSupport";

const STASH: StashEntry = { reference: "stash@{0}", commit: "5".repeat(40), baseCommit: null, graphBaseCommit: null, message: "On main: unstaged", createdAt: 0 };

function setup(options: { confirm?: boolean; shown?: ShownFile | null; fail?: boolean; planFails?: boolean } = {}) {
  const log: string[] = [];
  const call = (name: string) => async (args: unknown) => {
    log.push(`${name} ${JSON.stringify(args)}`);
    if (options.fail) throw "Git failed: refused";
    return null;
  };
  const backend: FileActionBackend = {
    planWorkingTreeDiscard: async (args) => {
      log.push(`planDiscard ${JSON.stringify(args)}`);
      if (options.planFails) throw "Git failed: selected file has no working-tree changes";
      return "shown-state";
    },
    stageWorkingTreePaths: call("stage"),
    stageAllWorkingTreeChanges: call("stageAll"),
    unstageWorkingTreePaths: call("unstage"),
    discardWorkingTreePath: call("discard"),
    discardAllWorkingTreeChanges: call("discardAll"),
    untrackWorkingTreePaths: call("untrack"),
    addWorkingTreePathToGitignore: call("ignore"),
    createUnstagedStash: async (args) => {
      await call("stashUnstaged")(args);
      return [STASH];
    },
    openMergeTool: call("mergeTool"),
  };
  let shown = options.shown ?? null;
  const actions = createFileActions(backend, {
    repositoryPath: () => "/w/r",
    runMutation: async (action, onSuccess) => {
      log.push("run");
      try {
        await action();
      } catch {
        log.push("failed");
        return null;
      }
      onSuccess?.();
      return [];
    },
    applyConfirmedStaging: (paths, staged) => log.push(`optimistic ${JSON.stringify(paths)} ${staged}`),
    confirm: (text) => (log.push(`confirm ${text}`), options.confirm ?? true),
    shownFile: () => shown,
    closeReview: () => {
      log.push("close review");
      shown = null;
    },
    replaceStashes: (stashes) => log.push(`stashes ${JSON.stringify(stashes.map((stash) => stash.reference))}`),
    markChanged: () => log.push("changed"),
  });
  return { actions, log };
}

describe("confirmation texts", () => {
  const [file] = draftBuckets([entry("src/a.ts")]).unstaged;
  const [fresh] = draftBuckets([untracked("new.ts")]).unstaged;
  it.each([
    [discardQuestion(file), 'Discard the unstaged changes in "src/a.ts"? This cannot be undone.'],
    [discardQuestion(fresh), 'Delete the untracked file "new.ts"? This cannot be undone.'],
    [DISCARD_ALL_QUESTION, "Discard all staged, unstaged, and untracked changes? Ignored files are preserved. This cannot be undone."],
    [
      untrackQuestion("lib/x.ts", false),
      'Untrack the file "lib/x.ts"? This stages their removal from the repository but keeps local files. Add an ignore rule separately to prevent tracking them again.',
    ],
    [
      untrackQuestion("lib", true),
      'Untrack all tracked files in the folder "lib"? This stages their removal from the repository but keeps local files. Add an ignore rule separately to prevent tracking them again.',
    ],
  ])("%s", (text, expected) => {
    expect(text).toBe(expected);
  });
});

describe("file actions", () => {
  it("stages a folder, closing the review of a file under it, and marks it staged once confirmed", async () => {
    const { actions, log } = setup({ shown: { path: "src/deep/a.ts", staged: false } });
    let done = false;
    await actions.stagePaths(["src"], { onDone: () => (done = true) });
    expect(log).toEqual(["close review", "run", 'stage {"path":"/w/r","paths":["src"]}', 'optimistic ["src"] true']);
    expect(done).toBe(true);
  });

  it("keeps the review open on request and for a file outside the paths", async () => {
    const kept = setup({ shown: { path: "src/a.ts", staged: false } });
    await kept.actions.stagePaths(["src/a.ts"], { keepReview: true });
    const outside = setup({ shown: { path: "srcx/a.ts", staged: false } });
    await outside.actions.unstagePaths(["src"]);
    expect([...kept.log, ...outside.log].filter((line) => line === "close review")).toEqual([]);
    expect(outside.log).toContain('optimistic ["src"] false');
  });

  it("shows nothing optimistic when the stage fails", async () => {
    const { actions, log } = setup({ fail: true });
    expect(await actions.stagePaths(["a"])).toBeNull();
    expect(log).toEqual(["run", 'stage {"path":"/w/r","paths":["a"]}', "failed"]);
  });

  it("stages all, marking every path", async () => {
    const { actions, log } = setup({ shown: { path: "x", staged: true } });
    await actions.stageAll();
    expect(log).toEqual(["close review", "run", 'stageAll {"path":"/w/r"}', "optimistic null true"]);
  });

  it("discards a file only after the question, handing back what the question stood for", async () => {
    const [file] = draftBuckets([entry("a.ts")]).unstaged;
    const plan = 'planDiscard {"path":"/w/r","filePath":"a.ts"}';
    const declined = setup({ confirm: false, shown: { path: "a.ts", staged: false } });
    await declined.actions.discardFile(file);
    expect(declined.log).toEqual([plan, `confirm ${discardQuestion(file)}`]);
    const agreed = setup({ shown: { path: "a.ts", staged: false } });
    await agreed.actions.discardFile(file);
    expect(agreed.log.slice(2)).toEqual(["close review", "run", 'discard {"path":"/w/r","filePath":"a.ts","expectedWorktree":"shown-state"}']);
  });

  it("asks nothing when the state behind a discard question cannot be read, and fails through the runner", async () => {
    const [file] = draftBuckets([entry("a.ts")]).unstaged;
    const { actions, log } = setup({ planFails: true, shown: { path: "a.ts", staged: false } });
    await actions.discardFile(file);
    await actions.discardAll();
    const plan = (filePath: string | null) => `planDiscard ${JSON.stringify({ path: "/w/r", filePath })}`;
    expect(log).toEqual([plan("a.ts"), "run", "failed", plan(null), "run", "failed"]);
  });

  it("asks about the unstaged side as shown and discards those files, each as it was when asked", async () => {
    const { actions, log } = setup();
    const question = actions.askToDiscardFiles(draftBuckets([conflicted("clash"), entry("a"), untracked("b")]).unstaged);
    expect(question?.files.map((file) => file.path)).toEqual(["a", "b"]);
    expect(question?.kept).toBe(1);
    expect(discardFilesText(question!)).toBe("Discard 2, keep 1 conflicted?\n\n- a\n- b\n\nThis cannot be undone.");
    await question?.shown;
    // What the side holds when the answer comes does not matter: the question's files go.
    await actions.discardFiles(question!);
    expect(log).toEqual([
      'planDiscard {"path":"/w/r","filePath":"a"}',
      'planDiscard {"path":"/w/r","filePath":"b"}',
      "run",
      'discard {"path":"/w/r","filePath":"a","expectedWorktree":"shown-state"}',
      'discard {"path":"/w/r","filePath":"b","expectedWorktree":"shown-state"}',
    ]);
  });

  it("fails the unstaged side's discard through the runner when what it showed could not be read", async () => {
    const { actions, log } = setup({ planFails: true });
    const question = actions.askToDiscardFiles(draftBuckets([entry("a")]).unstaged);
    expect(discardFilesText(question!)).toBe("Discard 1?\n\n- a\n\nThis cannot be undone.");
    await actions.discardFiles(question!);
    expect(log).toEqual(['planDiscard {"path":"/w/r","filePath":"a"}', "run", "failed"]);
  });

  it("asks nothing and reads nothing for a side that holds only conflicts", () => {
    const { actions, log } = setup();
    expect(actions.askToDiscardFiles(draftBuckets([conflicted("one"), conflicted("two")]).unstaged)).toBeNull();
    expect(log).toEqual([]);
  });

  it("discards everything after its question", async () => {
    const { actions, log } = setup({ shown: { path: "s", staged: true } });
    await actions.discardAll();
    expect(log).toEqual([
      'planDiscard {"path":"/w/r","filePath":null}',
      `confirm ${DISCARD_ALL_QUESTION}`,
      "close review",
      "run",
      'discardAll {"path":"/w/r","expectedWorktree":"shown-state"}',
    ]);
  });

  it("untracks one folder after its question, closing the review of a file in it", async () => {
    const { actions, log } = setup({ shown: { path: "lib/x.ts", staged: true } });
    await actions.untrack("lib", true);
    expect(log).toEqual([`confirm ${untrackQuestion("lib", true)}`, "close review", "run", 'untrack {"path":"/w/r","paths":["lib"]}']);
  });

  it("ignores any path but the ignore file itself, without asking", async () => {
    const { actions, log } = setup();
    await actions.ignore(".gitignore");
    await actions.ignore("build");
    expect(log).toEqual(["run", 'ignore {"path":"/w/r","filePath":"build"}']);
  });

  it("stashes the unstaged side with an empty message, closing an unstaged review and reading the stashes", async () => {
    const { actions, log } = setup({ shown: { path: "a", staged: false } });
    await actions.stashUnstaged();
    expect(log).toEqual(["close review", "run", 'stashUnstaged {"path":"/w/r","message":""}', 'stashes ["stash@{0}"]', "changed"]);
    const stagedShown = setup({ shown: { path: "a", staged: true } });
    await stagedShown.actions.stashUnstaged();
    expect(stagedShown.log).not.toContain("close review");
  });
});
