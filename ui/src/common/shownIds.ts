// Commit ids as the window shows them. A short id is seven characters everywhere; the places
// that name an original tip or a rebase base for a user to compare (a recomposition, the
// interactive rebase plan, an operation's original head) show eight, as their texts say.

/** The first seven characters of a commit id. */
export const id7 = (id: string): string => id.slice(0, 7);

/** The first eight characters of a commit id. */
export const id8 = (id: string): string => id.slice(0, 8);
