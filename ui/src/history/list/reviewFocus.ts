// Tab on the history list moves into the review beside it: to the first of the review's file
// list, the diff's scroll area and the diff itself that is on screen.
const REVIEW_TARGETS = [
  // The changed files of a commit, at the picked file when there is one.
  ".commit-files button.commit-file.selected",
  ".commit-files button.commit-file",
  // The uncommitted changes' file sections, and the repository's file tree.
  ".draft-section-rows",
  ".file-browser-rows",
  ".diff-scroll",
  ".review-overlay",
];

export function firstReviewTarget(root: ParentNode): HTMLElement | null {
  for (const selector of REVIEW_TARGETS) {
    const target = root.querySelector<HTMLElement>(selector);
    if (target) return target;
  }
  return null;
}

/** The open diff is drawn over the list; its keys are its own, not the list's. */
export const isInsideDiff = (target: EventTarget | null): boolean =>
  typeof Element !== "undefined" && target instanceof Element && target.closest(".review-overlay") !== null;
