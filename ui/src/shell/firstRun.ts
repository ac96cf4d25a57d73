// The once-per-page decision whether this may be a first run, and the setup query that
// follows it. Setup opens only when the backend says the run is eligible.
import { markSetupShown, mayBeFirstRun } from "../preferences/preferences";

export interface FirstRunHooks {
  inShell: boolean;
  querySetup: () => Promise<unknown>;
  setPending: (pending: boolean) => void;
  openSetup: () => void;
  // False once the page has gone: nothing further happens then.
  alive: () => boolean;
}

export function startFirstRunCheck(hooks: FirstRunHooks): Promise<void> {
  if (!hooks.inShell || !mayBeFirstRun()) return Promise.resolve();
  hooks.setPending(true);
  return hooks
    .querySetup()
    .then((answer) => {
      if (!hooks.alive()) return;
      if ((answer as { firstRunEligible?: unknown } | null)?.firstRunEligible === true) {
        markSetupShown();
        hooks.openSetup();
      }
    })
    .catch(() => undefined)
    .finally(() => {
      if (hooks.alive()) hooks.setPending(false);
    });
}
