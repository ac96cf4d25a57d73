import { describe, expect, it } from "vitest";
import { activityLabel, NO_ACTIVITY, statusIndicator, type ActivityInputs } from "./activity";
import { applyTheme, applyUiSize, effectiveTheme, stepUiSize, windowShellTheme } from "./appearance";
import { backendFailure } from "../ipc/backendFailure.testSupport";
import { browserFailureLine, emptyStateError } from "./repositoryErrorText";
import { titleBarPress } from "./titleBarDrag";

describe("the activity label", () => {
  const on = (patch: Partial<ActivityInputs>): ActivityInputs => ({ ...NO_ACTIVITY, ...patch });
  it.each([
    ["nothing", on({}), null],
    ["a pending command wins over everything", on({ commandPending: true, loadingRepository: true, loadingHistory: true }), "Running Git action"],
    ["working tree before updates", on({ updatingWorkingTree: true, installingUpdate: true }), "Updating working tree"],
    ["installing before checking", on({ installingUpdate: true, checkingForUpdates: true }), "Installing update"],
    ["more history before history", on({ loadingMoreHistory: true, loadingHistory: true }), "Loading more history"],
    ["history before repository", on({ loadingHistory: true, loadingRepository: true }), "Loading history"],
    ["repository", on({ loadingRepository: true }), "Loading repository"],
    ["stash details", on({ loadingDetails: "stash", loadingFileDiff: true }), "Loading stash details"],
    ["commit details", on({ loadingDetails: "commit" }), "Loading commit details"],
    ["file diff before message", on({ loadingFileDiff: true, loadingCommitMessage: true }), "Loading file diff"],
    ["commit message", on({ loadingCommitMessage: true }), "Loading commit message"],
  ] as const)("%s", (_name, inputs, label) => {
    expect(activityLabel(inputs)).toBe(label);
  });
});

describe("the status indicator", () => {
  it.each([
    ["idle", null, null, { kind: "idle", label: "All good" }],
    ["a failed open", null, "repository path does not exist: /w/x", { kind: "failed", label: "repository path does not exist: /w/x" }],
    ["an activity over a failure", "Loading repository", "path is not a Git repository: /w/x", { kind: "busy", label: "Loading repository" }],
  ] as const)("%s", (_name, activity, failure, expected) => {
    expect(statusIndicator(activity, failure)).toEqual(expected);
  });
});

describe("the empty state's error", () => {
  it.each([
    ["an ordinary error", "Not a Git repository", {}],
    ["a Git that could not start", "Git is not installed or could not be started: No such file", { text: "Git could not be started: No such file", offerGitInstall: true }],
    ["the prefix elsewhere in the text", "Oops. Git is not installed or could not be started:", {}],
  ] as const)("%s", (_name, error, shown) => {
    expect(emptyStateError(error)).toEqual({ heading: null, text: error, details: null, offerGitInstall: false, offerLocate: false, pathAt: null, ...shown });
  });

  it("a folder that is gone gets a heading and the offer to locate it, keeping the backend's words", () => {
    const error = "repository path does not exist: /w/gone";
    expect(emptyStateError(error, backendFailure(error, "unclassified", "repositoryNotFound"))).toMatchObject({ heading: "Folder not found", text: error, offerLocate: true, pathAt: "repository path does not exist: ".length });
    // A kind that came with another message is not trusted.
    expect(emptyStateError(error, backendFailure("something else", "unclassified", "repositoryNotFound")).offerLocate).toBe(false);
  });

  it("a failed git run says so and folds git's words under Details", () => {
    const error = "Git failed: fatal: cannot change to '/w/notes.txt': Not a directory";
    expect(emptyStateError(error, backendFailure(error))).toMatchObject({
      heading: null,
      text: "Couldn't open this folder: Git stopped with an error.",
      details: "fatal: cannot change to '/w/notes.txt': Not a directory",
    });
  });

  it("names the download page when the browser cannot open", () => {
    expect(browserFailureLine()).toMatch(/^Could not open your browser\. Download Git at https:\/\/\S+\.$/);
  });
});

describe("appearance", () => {
  it.each([
    ["dark", false, "dark"],
    ["light", true, "light"],
    ["system", true, "dark"],
    ["system", false, "light"],
  ] as const)("%s with a dark system %s is %s", (appearance, systemDark, theme) => {
    expect(effectiveTheme(appearance, systemDark)).toBe(theme);
  });

  it.each([
    ["dark", "dark"],
    ["light", "light"],
    ["system", null],
  ] as const)("the window shell follows %s as %s", (appearance, theme) => {
    expect(windowShellTheme(appearance)).toBe(theme);
  });

  it("writes the theme and one size class to the root", () => {
    const attributes: Record<string, string> = {};
    const classes = new Set(["ui-size-m", "keep"]);
    const root = {
      setAttribute: (name: string, value: string) => void (attributes[name] = value),
      style: { colorScheme: "" },
      classList: {
        remove: (...names: string[]) => names.forEach((name) => classes.delete(name)),
        add: (name: string) => void classes.add(name),
      },
    };
    applyTheme(root, "light");
    applyUiSize(root, "xl");
    expect(attributes["data-theme"]).toBe("light");
    expect(root.style.colorScheme).toBe("light");
    expect([...classes].sort()).toEqual(["keep", "ui-size-xl"]);
  });

  it.each([
    ["s", 1, "m"],
    ["xl", 1, "xl"],
    ["s", -1, "s"],
    ["l", -1, "m"],
  ] as const)("stepping %s by %d gives %s", (size, direction, next) => {
    expect(stepUiSize(size, direction)).toBe(next);
  });
});

describe("a press on the title bar", () => {
  const on = (interactive: boolean) => ({ closest: () => (interactive ? {} : null) });
  it.each([
    ["a single press on free space drags", { button: 0, detail: 1, target: on(false) }, true, "drag"],
    ["a second click toggles maximise", { button: 0, detail: 2, target: on(false) }, true, "toggle-maximize"],
    ["a press on a tab or button is theirs", { button: 0, detail: 2, target: on(true) }, true, null],
    ["the secondary button does nothing", { button: 2, detail: 1, target: on(false) }, true, null],
    ["outside the shell nothing moves", { button: 0, detail: 1, target: on(false) }, false, null],
  ] as const)("%s", (_name, press, inShell, expected) => {
    expect(titleBarPress(press, inShell)).toBe(expected);
  });
});
