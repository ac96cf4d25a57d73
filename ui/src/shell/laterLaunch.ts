// A launch while the window is open hands its command line's path to this window: it opens as
// the Open dialog's choice does (a folder that is no repository asks to initialise it).
import { LATER_LAUNCH_EVENT, listenNative } from "../ipc/events";

/** The path of a later launch, or null for a launch that named none (or anything else). */
export const laterLaunchPath = (payload: unknown): string | null => (typeof payload === "string" && payload.trim() !== "" ? payload : null);

export function listenForLaterLaunches(open: (path: string) => Promise<unknown>): () => void {
  return listenNative<unknown>(LATER_LAUNCH_EVENT, (payload) => {
    const path = laterLaunchPath(payload);
    // A failure shows in the workspace as the Open dialog's would.
    if (path !== null) open(path).catch(() => undefined);
  });
}
