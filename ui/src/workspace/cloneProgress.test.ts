import { describe, expect, it } from "vitest";
import { cloneDestination, cloneProgress, cloneProgressText } from "./cloneProgress";

describe("clone progress", () => {
  it.each([
    ["", "Starting…"],
    ["Cloning into 'alpha'...", "Connecting…"],
    ["Cloning into 'alpha'...\nremote: Counting objects:  40% (2/5)", "Counting objects… 40%"],
    ["remote: Counting objects: 100% (5/5), done.\nReceiving objects:  12% (3/25)\rReceiving objects:  64% (16/25)", "Receiving objects… 64%"],
    ["Receiving objects: 100% (25/25), done.\nResolving deltas: 100% (2/2), done.\nUpdating files:  50% (1/2)", "Updating files… 50%"],
    ["Receiving objects: 100% (25/25), done.\nwarning: remote HEAD refers to nonexistent ref", "Receiving objects… 100%"],
  ])("%j reads %s", (output, text) => {
    expect(cloneProgressText(cloneProgress(output))).toBe(text);
  });

  it("names the destination folder without doubling the separator", () => {
    expect(cloneDestination("/w/clones/", "alpha")).toBe("/w/clones/alpha");
    expect(cloneDestination("/w/clones", "alpha")).toBe("/w/clones/alpha");
  });
});
