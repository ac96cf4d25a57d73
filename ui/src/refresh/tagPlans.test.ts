import { describe, expect, it } from "vitest";
import type { TagReconciliationPlan } from "../ipc/generated/commandArguments";
import { clobberedTags, hasOtherFailure } from "./fetchFailure";
import { IGNORED_TAG_PLANS_MAX, ignoreKey, TagPlans } from "./tagPlans";

const plan = (name: string, remote = "origin", remoteTarget = "b".repeat(40)): TagReconciliationPlan => ({
  contractVersion: 1,
  remote,
  fetchUrl: `file:///${remote}.git`,
  tags: [{ name, localTarget: "a".repeat(40), remoteTarget }],
});

const repository = (path: string, common = `${path}/.git`) => ({ path, gitCommonDirectory: common, gitDirectory: `${path}/.git` });
const CLOBBER = " ! [rejected]        v1         -> v1  (would clobber existing tag)";

describe("reading the tags a fetch would clobber", () => {
  it.each([
    ["git's aligned columns", CLOBBER, ["v1"], false],
    ["a tag in a folder, tight spacing", "! [rejected] release/v2.0 -> release/v2.0 (would clobber existing tag)", ["release/v2.0"], false],
    ["the same tag from two remotes, once", `${CLOBBER}\n${CLOBBER}`, ["v1"], false],
    ["with the closing 'could not fetch'", `From file:///o.git\n${CLOBBER}\nerror: could not fetch origin`, ["v1"], false],
    ["a branch rejection beside it", `${CLOBBER}\n ! [rejected] main -> origin/main (non-fast-forward)`, ["v1"], true],
    ["a fatal line beside it", `${CLOBBER}\nfatal: unable to access 'https://example.invalid/'`, ["v1"], true],
    ["another rejection of a tag", " ! [rejected]        v1 -> v1  (already exists)", [], true],
  ])("%s", (_name, text, names, other) => {
    expect(clobberedTags(text)).toEqual(names);
    expect(hasOtherFailure(text)).toBe(other);
  });
});

describe("the ignore keys of moved-tag plans", () => {
  it.each([
    ["the same plan in the same repository", repository("/r"), plan("v1"), repository("/r"), plan("v1"), true],
    ["a linked worktree shares its common directory", repository("/r"), plan("v1"), repository("/r-wt", "/r/.git"), plan("v1"), true],
    ["another repository", repository("/r"), plan("v1"), repository("/s"), plan("v1"), false],
    ["another remote", repository("/r"), plan("v1"), repository("/r"), plan("v1", "fork"), false],
    ["the tag moved again upstream", repository("/r"), plan("v1"), repository("/r"), plan("v1", "origin", "c".repeat(40)), false],
  ])("%s", (_name, first, firstPlan, second, secondPlan, same) => {
    expect(ignoreKey(first, firstPlan) === ignoreKey(second, secondPlan)).toBe(same);
  });

  it("keeps the newest 256 ignored plans", () => {
    const plans = new TagPlans(async () => []);
    const r = repository("/r");
    for (let n = 0; n <= IGNORED_TAG_PLANS_MAX; n += 1) plans.ignore(r, plan(`v${n}`));
    expect(plans.isIgnored(r, plan("v0"))).toBe(false);
    expect(plans.isIgnored(r, plan("v1"))).toBe(true);
    expect(plans.isIgnored(r, plan(`v${IGNORED_TAG_PLANS_MAX}`))).toBe(true);
  });

  it("an automatic fetch leaves ignored plans out; a fetch the user started shows them again", async () => {
    const r = repository("/r");
    const plans = new TagPlans(async () => [plan("v1"), plan("v1", "fork")]);
    plans.ignore(r, plan("v1"));
    expect(await plans.offerFromFetchFailure(r, CLOBBER, true)).toBe(true);
    expect(plans.getState().plans.map((offered) => offered.remote)).toEqual(["fork"]);
    expect(await plans.offerFromFetchFailure(r, CLOBBER, false)).toBe(true);
    expect(plans.getState().plans.map((offered) => offered.remote)).toEqual(["origin", "fork"]);
    plans.keepOnly("/r");
    expect(plans.getState().plans).toHaveLength(2);
    plans.keepOnly("/s");
    expect(plans.getState()).toEqual({ path: "", plans: [] });
  });
});
