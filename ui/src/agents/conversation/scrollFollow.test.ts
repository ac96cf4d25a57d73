import { describe, expect, it } from "vitest";
import { atBottom, ScrollFollower, scrollTargetAfterChange } from "./scrollFollow";

const box = (scrollTop: number, scrollHeight = 1000, clientHeight = 400) => ({ scrollTop, scrollHeight, clientHeight });

describe("following the end of the transcript", () => {
  it.each([
    ["exactly at the bottom", box(600), true],
    ["within 24 px of it", box(576), true],
    ["25 px above it", box(575), false],
    ["at the top of a long list", box(0), false],
    ["a list shorter than the view", box(0, 300, 400), true],
  ])("%s: at bottom %s", (_name, shown, expected) => {
    expect(atBottom(shown)).toBe(expected);
  });

  it.each([
    ["a follower goes to the new bottom", box(600, 1300), true, 900],
    ["a reader who scrolled up keeps the place", box(120, 1300), false, null],
    ["a follower already at the bottom does not scroll", box(600), true, null],
    ["a list shorter than the view stays at the top", box(0, 300), true, null],
  ])("%s", (_name, shown, following, target) => {
    expect(scrollTargetAfterChange(shown, following)).toBe(target);
  });
});

describe("pausing and resuming the follow", () => {
  const long = box(0, 5000, 400);
  const bottom = box(4600, 5000, 400);
  const follower = () => new ScrollFollower(0);

  it.each([
    ["an upward wheel", (f: ScrollFollower) => f.wheel(-40, long), false],
    ["an upward wheel when everything fits", (f: ScrollFollower) => f.wheel(-40, box(0, 410, 400)), true],
    ["a downward wheel", (f: ScrollFollower) => f.wheel(40, long), true],
    ["a touch moving down by 4 px", (f: ScrollFollower) => f.touchMove(4), false],
    ["a touch moving down by 3 px", (f: ScrollFollower) => f.touchMove(3), true],
    ["ArrowUp", (f: ScrollFollower) => f.key("ArrowUp", false), false],
    ["PageUp", (f: ScrollFollower) => f.key("PageUp", false), false],
    ["Home", (f: ScrollFollower) => f.key("Home", false), false],
    ["Shift+Space", (f: ScrollFollower) => f.key(" ", true), false],
    ["Space", (f: ScrollFollower) => f.key(" ", false), true],
    ["a press on the scroll bar", (f: ScrollFollower) => f.pointerDown(12), false],
    ["a press inside the content", (f: ScrollFollower) => f.pointerDown(200), true],
  ])("%s leaves following %s", (_name, gesture, following) => {
    const f = follower();
    gesture(f);
    expect(f.following).toBe(following);
  });

  it("resumes at the bottom only after a gesture down", () => {
    const f = follower();
    f.wheel(-40, long);
    f.scrolled(bottom);
    expect(f.following).toBe(false);
    f.wheel(40, long);
    f.scrolled(box(3000, 5000, 400));
    expect(f.following).toBe(false);
    f.scrolled(bottom);
    expect(f.following).toBe(true);
  });

  it("shows the way down while paused more than two view heights above the bottom", () => {
    const f = follower();
    expect(f.showsJump(long)).toBe(false);
    f.key("Home", false);
    expect([f.showsJump(long), f.showsJump(box(4000, 5000, 400)), f.showsJump(box(3799, 5000, 400))]).toEqual([true, false, true]);
    f.resume();
    expect(f.showsJump(long)).toBe(false);
  });

  it("keeps a restored conversation at the bottom for two seconds unless the reader moves", () => {
    const f = new ScrollFollower(1000);
    f.following = false;
    expect([f.keepsBottom(2999), f.keepsBottom(3000)]).toEqual([true, false]);
    f.touchMove(-10);
    expect(f.keepsBottom(1500)).toBe(false);
  });
});
