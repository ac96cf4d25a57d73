import { describe, expect, it } from "vitest";
import {
  errorMessage,
  gitErrorMessage,
  isCancelledError,
  isExistingLocalBranchError,
  isGitAuthenticationError,
  isGitUnavailableError,
  isNoRemoteError,
  isNotRepositoryError,
  isPushRejectedByRemoteMove,
  isSshAuthenticationError,
  sshGuidance,
  detectGuidancePlatform,
} from "./errors";

describe("error classes", () => {
  const ssh: [string, boolean][] = [
    ["git@github.com: Permission denied (publickey).", true],
    ["sign_and_send_pubkey: signing failed for ED25519", true],
    ["Agent refused operation", true],
    ["Error connecting to agent: No such file or directory", true],
    ["no such identity: /home/u/.ssh/id_ed25519", true],
    ["Warning: Identity file /home/u/.ssh/key not accessible: No such file", true],
    ["fatal: Could not read from remote repository. git@host", true],
    ["fatal: Could not read from remote repository.\nssh: connect to host", true],
    ["fatal: Could not read from remote repository.", false],
    ["remote: Repository not found.", false],
    ["Permission denied (password)", false],
  ];
  it.each(ssh)("SSH authentication: %s", (text, expected) => {
    expect(isSshAuthenticationError(text)).toBe(expected);
  });

  const auth: [string, boolean][] = [
    ["fatal: Authentication failed for 'https://x'", true],
    ["remote: authentication required", true],
    ["fatal: could not read Username for 'https://github.com': terminal prompts disabled", true],
    ["fatal: could not read Password", true],
    ["error: cannot prompt because user interactivity has been disabled", true],
    ["user interactivity is required", true],
    ["interactive prompts are disabled", true],
    ["interactive prompt disabled", true],
    ["Host key verification failed.", true],
    ["Permission denied, please try again (password)", true],
    ["The requested URL returned error: 403", true],
    ["The requested URL returned error: 404", false],
    ["remote: Repository not found.", true],
    ["Access denied", true],
    ["automatic Git cannot safely disable prompts", true],
    ["Selected Vellumark SSH key is unavailable", true],
    ["git@github.com: Permission denied (publickey).", true],
    ["fatal: not a git repository", false],
  ];
  it.each(auth)("Git authentication: %s", (text, expected) => {
    expect(isGitAuthenticationError(text)).toBe(expected);
  });

  const pushRejected: [string, boolean][] = [
    ["error: failed to push some refs to 'x'\nhint: Updates were rejected (fetch first)", true],
    ["error: failed to push some refs\n ! [rejected] main -> main (non-fast-forward)", true],
    ["Failed to push some refs: the remote contains work that you do not have", true],
    ["failed to push some refs: remote contains work", true],
    ["failed to push some refs: the tip of your current branch is behind", false],
    ["failed to push some refs: tip is behind", true],
    ["failed to push some refs: branch is behind its remote", true],
    ["failed to push some refs: hook declined", false],
    ["non-fast-forward", false],
  ];
  it.each(pushRejected)("push rejected because the remote moved: %s", (text, expected) => {
    expect(isPushRejectedByRemoteMove(text)).toBe(expected);
  });

  it("prefix and substring classes", () => {
    expect(isCancelledError("Git operation cancelled.")).toBe(true);
    expect(isCancelledError("The Git operation cancelled.")).toBe(false);
    // What the backend answers for a cancelled run, and what the log entry keeps.
    expect(isCancelledError("Git failed: Git operation cancelled.\nCloning into 'x'...")).toBe(true);
    expect(isCancelledError("Git failed: fatal: Git operation cancelled.")).toBe(false);
    expect(isNotRepositoryError("path is not a Git repository: /x")).toBe(true);
    expect(isGitUnavailableError("Git is not installed or could not be started: ENOENT")).toBe(true);
    expect(isGitUnavailableError("Git failed: x")).toBe(false);
    expect(isNoRemoteError("Nothing to fetch: add a remote before fetching.")).toBe(true);
    expect(isExistingLocalBranchError("local branch `feature/x` already exists")).toBe(true);
    expect(isExistingLocalBranchError("Git failed: local branch `x` already exists")).toBe(true);
    expect(isExistingLocalBranchError("local branch feature already exists")).toBe(false);
    expect(isExistingLocalBranchError("local branch `x` already exists.")).toBe(false);
  });
});

describe("error texts", () => {
  it("errorMessage gives an interface error's message or the backend's string", () => {
    expect(errorMessage(new Error("own"))).toBe("own");
    expect(errorMessage("from the backend")).toBe("from the backend");
    expect(errorMessage(42)).toBe("42");
  });

  it("gitErrorMessage adds the SSH guidance of the detected system", () => {
    const denied = "git@github.com: Permission denied (publickey).";
    expect(gitErrorMessage(denied, "linux")).toBe(
      `${denied}\n\nSSH key check: your key may not be loaded into ssh-agent. Try:\nssh-add ~/.ssh/<key-file>\n\nIf it keeps happening after login, add the key through your desktop keyring or SSH agent startup.`,
    );
    expect(gitErrorMessage(new Error(denied), "windows")).toContain(
      "ssh-add %USERPROFILE%\\.ssh\\<key-file>\n\nIf it keeps happening after restart, make sure the OpenSSH",
    );
    expect(gitErrorMessage({ odd: true }, "linux")).toBe("Unknown error");
    expect(gitErrorMessage("Git failed: conflict", "linux")).toBe("Git failed: conflict");
  });

  it("every system's guidance has four lines", () => {
    for (const platform of ["windows", "macos", "linux", "other"] as const) {
      expect(sshGuidance(platform).split("\n")).toHaveLength(4);
    }
    expect(sshGuidance("macos")).toContain("ssh-add --apple-use-keychain ~/.ssh/<key-file>");
    expect(sshGuidance("other")).toContain("check your SSH agent setup and the IdentityFile for this host.");
  });

  it("detects the system from the user agent and platform", () => {
    expect(detectGuidancePlatform("Mozilla/5.0 (Windows NT 10.0)", "Win32")).toBe("windows");
    expect(detectGuidancePlatform("Mozilla/5.0 (Macintosh)", "MacIntel")).toBe("macos");
    expect(detectGuidancePlatform("Mozilla/5.0 (X11; Linux x86_64)", "Linux x86_64")).toBe("linux");
    expect(detectGuidancePlatform("Something", "")).toBe("other");
  });
});
