import { describe, expect, it } from "vitest";
import { backendFailure } from "./backendFailure.testSupport";
import type { GitFailure } from "./generated/commandResults";
import {
  CommandError,
  commandRejection,
  detectGuidancePlatform,
  errorKind,
  errorMessage,
  gitErrorMessage,
  gitFailureOf,
  isAuthenticationFailure,
  isCancelled,
  isRefusal,
  isRemoteMoved,
  isStale,
  sshGuidance,
} from "./errors";

describe("failure kinds", () => {
  it("a rejection that names its kind becomes a CommandError with the message unchanged", () => {
    const failure = commandRejection({ message: "Git failed: x", kind: "gitFailed", gitFailure: "lockHeld", lockFile: "/r/.git/index.lock" });
    expect(failure).toBeInstanceOf(CommandError);
    expect(errorMessage(failure)).toBe("Git failed: x");
    expect(errorKind(failure)).toBe("gitFailed");
    expect(gitFailureOf(failure)).toBe("lockHeld");
    expect((failure as CommandError).lockFile).toBe("/r/.git/index.lock");
  });

  it("anything else passes as it came, without a kind", () => {
    for (const value of ["Command x not found", 42, null, { odd: true }]) {
      expect(commandRejection(value)).toBe(value);
      expect(errorKind(value)).toBeNull();
      expect(gitFailureOf(value)).toBe("unclassified");
    }
    expect(gitFailureOf(new Error("Git failed: Git operation cancelled."))).toBe("unclassified");
  });

  it("a kind this interface does not know counts as unclassified", () => {
    const failure = commandRejection({ message: "m", kind: "somethingNew", gitFailure: "notYetKnown" });
    expect(errorKind(failure)).toBe("gitFailed");
    expect(gitFailureOf(failure)).toBe("unclassified");
    expect(gitFailureOf(commandRejection({ message: "m", kind: "gitFailed", gitFailure: "toString" }))).toBe("unclassified");
  });

  it.each<[GitFailure, boolean, boolean, boolean, boolean, boolean]>([
    ["cancelled", true, false, false, false, false],
    ["authentication", false, true, false, false, false],
    ["sshKey", false, true, false, false, false],
    ["nonFastForward", false, false, true, false, false],
    ["refused", false, false, false, true, false],
    ["stale", false, false, false, true, true],
    ["unclassified", false, false, false, false, false],
  ])("%s: cancelled %s, authentication %s, remote moved %s, refusal %s, stale %s", (kind, cancelled, authentication, moved, refusal, stale) => {
    const failure = backendFailure("Git failed: m", kind);
    expect(isCancelled(failure)).toBe(cancelled);
    expect(isAuthenticationFailure(failure)).toBe(authentication);
    expect(isRemoteMoved(failure)).toBe(moved);
    expect(isRefusal(failure)).toBe(refusal);
    expect(isStale(failure)).toBe(stale);
  });

  it("a stale refusal crosses the bridge with its class", () => {
    const failure = commandRejection({ message: "Git failed: HEAD changed; review the revert action again", kind: "gitFailed", gitFailure: "stale" });
    expect(gitFailureOf(failure)).toBe("stale");
  });
});

describe("error texts", () => {
  it("errorMessage gives an interface error's message or the backend's string", () => {
    expect(errorMessage(new Error("own"))).toBe("own");
    expect(errorMessage("from the backend")).toBe("from the backend");
    expect(errorMessage(42)).toBe("42");
  });

  it("gitErrorMessage adds the SSH guidance of the detected system to a refused SSH key only", () => {
    const denied = "Git failed: git@github.com: Permission denied (publickey).";
    expect(gitErrorMessage(backendFailure(denied, "sshKey"), "linux")).toBe(
      `${denied}\n\nSSH key check: your key may not be loaded into ssh-agent. Try:\nssh-add ~/.ssh/<key-file>\n\nIf it keeps happening after login, add the key through your desktop keyring or SSH agent startup.`,
    );
    expect(gitErrorMessage(backendFailure(denied, "sshKey"), "windows")).toContain(
      "ssh-add %USERPROFILE%\\.ssh\\<key-file>\n\nIf it keeps happening after restart, make sure the OpenSSH",
    );
    expect(gitErrorMessage(backendFailure(denied, "authentication"), "linux")).toBe(denied);
    expect(gitErrorMessage(denied, "linux")).toBe(denied);
    expect(gitErrorMessage({ odd: true }, "linux")).toBe("Unknown error");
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
