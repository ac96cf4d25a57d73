import { describe, expect, it } from "vitest";
import { backendFailure } from "./backendFailure.testSupport";
import { sshGuidance } from "./errors";
import { CANCELLED_TEXT, inlineFailureText, lockHeldText, presentFailure, showFailure, type ShownFailure } from "./failurePresentation";

type Shown = Pick<ShownFailure, "tone" | "text"> & { details?: string | null };

const failure = backendFailure;

const HTTPS_AUTH =
  "Git failed: fatal: Authentication failed for 'https://example.invalid/r.git/'\n\nHTTPS credential check: `https://example.invalid/r.git/` needs a credential that Git can retrieve without a prompt.";
const REVERT_CONFLICT = "Git failed: CONFLICT (content): Merge conflict in a.txt\nerror: could not revert 1234567... Change\nhint: After resolving the conflicts, mark them";
const LOCKED = "Git failed: fatal: Unable to create '/r/.git/index.lock': File exists.\n\nAnother git process seems to be running in this repository";

describe("how each kind of failure is shown", () => {
  it.each<[string, unknown, Shown]>([
    ["a cancel, with git's output after it", failure("Git failed: Git operation cancelled.\nTo /r.git", "cancelled"), { tone: "message", text: "Git operation cancelled." }],
    [
      "a stale plan, said as a refusal is",
      failure("Git failed: HEAD changed; review the revert action again", "stale"),
      { tone: "message", text: "HEAD changed; review the revert action again." },
    ],
    ["nothing to undo", failure("Git failed: there is nothing to undo", "refused"), { tone: "message", text: "There is nothing to undo." }],
    [
      "a hunk already staged",
      failure("Git failed: a staged hunk cannot be staged again", "refused"),
      { tone: "message", text: "A staged hunk cannot be staged again." },
    ],
    ["a refusal that is a sentence already", failure("Git failed: Choose another worktree.", "refused"), { tone: "message", text: "Choose another worktree." }],
    [
      "a refusal that names a path",
      failure("Git failed: worktree destination already exists: /w/x", "refused"),
      { tone: "message", text: "Worktree destination already exists: /w/x." },
    ],
    ["a conflict that stopped a revert", failure(REVERT_CONFLICT, "conflict"), { tone: "conflict", text: "Git stopped on conflicts.", details: REVERT_CONFLICT.slice(12) }],
    ["a lock held by another git", failure(LOCKED, "lockHeld", "gitFailed", "/r/.git/index.lock"), { tone: "error", text: lockHeldText("/r/.git/index.lock"), details: LOCKED.slice(12) }],
    ["a held lock git did not name", failure("Git failed: fatal: cannot lock the index", "lockHeld"), { tone: "error", text: lockHeldText(null), details: "fatal: cannot lock the index" }],
    [
      "an HTTPS credential failure keeps the backend's guidance in sight",
      failure(HTTPS_AUTH, "authentication"),
      {
        tone: "error",
        text: `The remote refused the credentials.${HTTPS_AUTH.slice(HTTPS_AUTH.indexOf("\n\nHTTPS"))}`,
        details: "fatal: Authentication failed for 'https://example.invalid/r.git/'",
      },
    ],
    [
      "a refused SSH key, with the key guidance",
      failure("Git failed: git@example.invalid: Permission denied (publickey).", "sshKey"),
      { tone: "error", text: `The remote refused the SSH key.\n\n${sshGuidance("linux")}`, details: "git@example.invalid: Permission denied (publickey)." },
    ],
    [
      "an IDE that could not be started",
      failure("Git failed: could not open IDE: No such file or directory", "notStarted"),
      { tone: "error", text: "Could not open IDE: No such file or directory." },
    ],
    [
      "git that could not be started keeps its kind's words",
      failure("Git is not installed or could not be started: No such file or directory", "notStarted", "gitUnavailable"),
      { tone: "error", text: "Git is not installed or could not be started: No such file or directory." },
    ],
    ["a git failure of no class", failure("Git failed: fatal: bad revision 'x'", "unclassified"), { tone: "error", text: "Git stopped with an error.", details: "fatal: bad revision 'x'" }],
    [
      "a remote that moved on, where no flow took it",
      failure("Git failed: ! [rejected] main -> main (fetch first)", "nonFastForward"),
      { tone: "error", text: "The remote has commits that are not here yet. Pull, then try again.", details: "! [rejected] main -> main (fetch first)" },
    ],
    [
      "a line of the program's that is no refusal and has no class",
      failure("Git failed: unexpected worktree list output", "unclassified"),
      { tone: "error", text: "Unexpected worktree list output." },
    ],
    ["a sentence of the program's alone, with no git output", failure("Git failed: Cannot undo Commit: it made a commit.", "unclassified"), { tone: "error", text: "Cannot undo Commit: it made a commit." }],
    [
      "the program's own sentence ahead of git's output leads, git's output is the details",
      failure("Git failed: Completed 1 of 3 tag pushes before the push for `t2` failed. Refresh remote tags before retrying.\n\nTo /o.git\n ! [remote rejected] t2 -> t2", "unclassified"),
      { tone: "error", text: "Completed 1 of 3 tag pushes before the push for `t2` failed. Refresh remote tags before retrying.", details: "To /o.git\n ! [remote rejected] t2 -> t2" },
    ],
    ["a plain message without a kind", "Command x not found", { tone: "error", text: "Command x not found" }],
    ["an error the interface raised", new Error("Commit title cannot be empty."), { tone: "error", text: "Commit title cannot be empty." }],
  ])("%s", (_, given, shown) => {
    const { tone, text, details } = presentFailure(given, "linux");
    expect({ tone, text, details }).toEqual({ details: null, ...shown });
  });

  it("names the action that failed, and offers the ways out its step gives", () => {
    const stash = { label: "Stash changes", run: () => undefined };
    const shown = presentFailure(failure("Git failed: error: local changes\nAborting", "unclassified"), "linux", {
      action: "apply stash@{0}",
      waysOut: (kind) => (kind === "unclassified" ? [stash] : []),
    });
    expect(shown.text).toBe("Couldn't apply stash@{0}: Git stopped with an error.");
    expect(shown.waysOut).toEqual([stash]);
    expect(presentFailure(failure("Git failed: there is nothing to undo", "refused"), "linux", { action: "undo" }).text).toBe("There is nothing to undo.");
  });

  it("a held lock says another git runs and names the file", () => {
    expect(lockHeldText("/r/.git/index.lock")).toBe(
      "Another Git process seems to be running in this repository: /r/.git/index.lock is held. Wait for it to finish, then try again. If no Git process is running, delete /r/.git/index.lock and try again.",
    );
    expect(lockHeldText(null)).toBe(
      "Another Git process seems to be running in this repository: a lock file of this repository is held. Wait for it to finish, then try again.",
    );
  });

  it("outside an action, a plain result goes to the message line and the rest to the error", () => {
    const said: string[] = [];
    const feedback = { setError: (text: string) => said.push(`error: ${text}`), setMessage: (text: string) => said.push(`message: ${text}`) };
    showFailure(feedback, failure("Git failed: configure an IDE command or application path first", "refused"));
    showFailure(feedback, failure("Git failed: could not open IDE: Permission denied", "notStarted"));
    showFailure(feedback, failure(REVERT_CONFLICT, "conflict"));
    expect(said).toEqual([
      "message: Configure an IDE command or application path first.",
      "error: Could not open IDE: Permission denied.",
      "error: Git stopped on conflicts.",
    ]);
  });
});

describe("a failure said in one line where it is shown inline", () => {
  it.each<[string, unknown, string]>([
    ["a refusal, without the git prefix", failure("Git failed: HEAD changed; review the reset action again", "refused"), "HEAD changed; review the reset action again."],
    ["a refusal that is a sentence already", failure("Git failed: Choose another worktree.", "refused"), "Choose another worktree."],
    ["a stale refusal, as a refusal is", failure("Git failed: commit history changed; reload from the first page", "stale"), "Commit history changed; reload from the first page."],
    ["a refusal of another kind keeps its kind's words", failure("repository path does not exist: /r", "refused", "repositoryNotFound"), "Repository path does not exist: /r."],
    ["a cancel, whatever git printed after it", failure("Git failed: Git operation cancelled.\nTo /r.git", "cancelled"), CANCELLED_TEXT],
    ["a held lock names its file", failure(LOCKED, "lockHeld", "gitFailed", "/r/.git/index.lock"), lockHeldText("/r/.git/index.lock")],
    ["a held lock git did not name", failure("Git failed: fatal: cannot lock the index", "lockHeld"), lockHeldText(null)],
    ["a program that could not be started", failure("Git failed: could not open IDE: No such file or directory", "notStarted"), "Could not open IDE: No such file or directory."],
    ["a run out of time", failure("Git failed: Automatic Git operation timed out after 5 minutes.", "timedOut"), "Automatic Git operation timed out after 5 minutes."],
    ["a git failure of no class is unchanged", failure("Git failed: fatal: bad revision 'x'", "unclassified"), "Git failed: fatal: bad revision 'x'"],
    ["a line of the program's with no class is unchanged", failure("Git failed: unexpected worktree list output", "unclassified"), "Git failed: unexpected worktree list output"],
    ["a conflict keeps git's words", failure(REVERT_CONFLICT, "conflict"), REVERT_CONFLICT],
    ["a credential failure keeps the guidance", failure(HTTPS_AUTH, "authentication"), HTTPS_AUTH],
    [
      "a refused SSH key, with the key guidance",
      failure("Git failed: git@example.invalid: Permission denied (publickey).", "sshKey"),
      `Git failed: git@example.invalid: Permission denied (publickey).\n\n${sshGuidance("linux")}`,
    ],
    ["another kind of the backend's is unchanged", failure("could not read application settings: bad JSON", "unclassified", "settingsRead"), "could not read application settings: bad JSON"],
    ["a plain message without a kind", "Command x not found", "Command x not found"],
    ["an error the interface raised", new Error("Commit title cannot be empty."), "Commit title cannot be empty."],
  ])("%s", (_, given, text) => {
    expect(inlineFailureText(given, "linux")).toBe(text);
  });
});
