import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage, type MemoryStorage } from "../../preferences/memoryStorage";
import { readCommitConventions, readTokenWarningDismissed, storeCommitConventions, storeTokenWarningDismissed } from "./commitMessageStore";

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});

describe("stored commit conventions", () => {
  it("are trimmed, cut to 1,000 characters and kept per repository", () => {
    storeCommitConventions("/a", "  Imperative, lower case  ");
    storeCommitConventions("/b", "x".repeat(1_200));
    expect(readCommitConventions("/a")).toBe("Imperative, lower case");
    expect(readCommitConventions("/b")).toBe("x".repeat(1_000));
    expect(readCommitConventions("/c")).toBeNull();
  });

  it("a blank text keeps what was stored", () => {
    storeCommitConventions("/a", "Short");
    storeCommitConventions("/a", "   ");
    expect(readCommitConventions("/a")).toBe("Short");
  });

  it.each([
    ["not JSON", "{"],
    ["a list", '["x"]'],
    ["a blank or non-text entry", '{"/a":"  ","/b":3}'],
  ])("%s reads as none", (_name, stored) => {
    storage.setItem("vellumark:commit-message-conventions", stored);
    expect(readCommitConventions("/a")).toBeNull();
    expect(readCommitConventions("/b")).toBeNull();
  });
});

describe("the token warning", () => {
  it("is shown until dismissed", () => {
    expect(readTokenWarningDismissed()).toBe(false);
    storeTokenWarningDismissed();
    expect(storage.getItem("vellumark:commit-message-token-warning-dismissed")).toBe("true");
    expect(readTokenWarningDismissed()).toBe(true);
  });
});
