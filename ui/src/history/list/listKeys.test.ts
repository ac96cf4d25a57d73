// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { listKeyAction, type ListKeyAction, type ListKeyPress } from "./listKeys";
import { firstReviewTarget, isInsideDiff } from "./reviewFocus";

const press = (key: string, over: Partial<ListKeyPress> = {}): ListKeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  repeat: false,
  isComposing: false,
  ...over,
});

describe("the history list's keys", () => {
  it.each<[string, ListKeyPress, boolean, ListKeyAction]>([
    ["Ctrl+R refreshes", press("r", { ctrlKey: true }), false, "refresh"],
    ["Cmd+R refreshes", press("r", { metaKey: true }), false, "refresh"],
    ["Ctrl+R with Caps Lock refreshes", press("R", { ctrlKey: true }), false, "refresh"],
    ["a held-down Ctrl+R refreshes once", press("r", { ctrlKey: true, repeat: true }), false, "swallow"],
    ["Ctrl+R while composing is the input method's", press("r", { ctrlKey: true, isComposing: true }), false, "ignore"],
    ["Ctrl+Shift+R is not a refresh", press("R", { ctrlKey: true, shiftKey: true }), false, "ignore"],
    ["Ctrl+Alt+R is not a refresh", press("r", { ctrlKey: true, altKey: true }), false, "ignore"],
    ["Tab moves into the review", press("Tab"), false, "focusReview"],
    ["Shift+Tab is left to the page", press("Tab", { shiftKey: true }), false, "ignore"],
    ["Ctrl+Tab is the window's", press("Tab", { ctrlKey: true }), false, "ignore"],
    ["Enter opens the first file", press("Enter"), false, "openFirstFile"],
    ["ArrowRight opens the first file", press("ArrowRight"), false, "openFirstFile"],
    ["ArrowLeft opens the first file", press("ArrowLeft"), false, "openFirstFile"],
    ["h opens the first file", press("h"), false, "openFirstFile"],
    ["l opens the first file", press("l"), false, "openFirstFile"],
    ["Shift+Enter is no file key", press("Enter", { shiftKey: true }), false, "moveOrSearch"],
    ["ArrowDown moves", press("ArrowDown"), false, "moveOrSearch"],
    ["Shift+k extends", press("k", { shiftKey: true }), false, "moveOrSearch"],
    ["Escape goes to the list (closes the search)", press("Escape"), false, "moveOrSearch"],
    ["Alt+ArrowDown is not the list's", press("ArrowDown", { altKey: true }), false, "ignore"],
    ["Delete drops a commit while recomposing", press("Delete"), true, "dropFocused"],
    ["Backspace drops a commit while recomposing", press("Backspace"), true, "dropFocused"],
    ["Delete does nothing special otherwise", press("Delete"), false, "moveOrSearch"],
    ["Ctrl+Delete is not a drop", press("Delete", { ctrlKey: true }), true, "ignore"],
  ])("%s", (_, key, recomposing, action) => {
    expect(listKeyAction(key, recomposing)).toBe(action);
  });
});

describe("Tab into the review", () => {
  const commitFiles = '<aside class="history-details"><ul class="commit-files"><li><button class="commit-file file" id="first">a</button></li><li><button class="commit-file file selected" id="picked">b</button></li></ul></aside>';
  const draft = '<aside class="draft-review"><div class="draft-section-rows" tabindex="0" id="draft"></div></aside>';
  const browser = '<div class="file-browser-rows" tabindex="0" id="browser"></div>';
  const overlay = (inner: string) => `<div class="review-overlay" tabindex="-1" id="overlay">${inner}</div>`;
  const scroll = '<div class="diff-scroll" tabindex="-1" id="scroll"></div>';
  it.each<[string, string, string | null]>([
    ["the picked file of a commit", commitFiles + overlay(scroll), "picked"],
    ["the first file when none is picked", commitFiles.replace(" selected", ""), "first"],
    ["the uncommitted changes' files", draft + overlay(scroll), "draft"],
    ["the repository's file tree", browser, "browser"],
    ["the diff's scroll area without a file list", overlay(scroll), "scroll"],
    ["the diff itself when it shows no rows", overlay('<p class="review-state">No textual changes</p>'), "overlay"],
    ["nothing without a review", '<p class="review-state">Select a commit</p>', null],
  ])("goes to %s", (_, html, id) => {
    document.body.innerHTML = `<div class="history-body"><div class="history-list"></div>${html}</div>`;
    expect(firstReviewTarget(document.body)?.id ?? null).toBe(id);
  });

  it("leaves the keys pressed inside the open diff to the diff", () => {
    document.body.innerHTML = `<div class="history-list" id="list">${overlay(scroll)}</div>`;
    expect(isInsideDiff(document.getElementById("scroll"))).toBe(true);
    expect(isInsideDiff(document.getElementById("list"))).toBe(false);
  });
});
