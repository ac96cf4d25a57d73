// Offers the updater to the whole interface.
import { useMemo, type ReactNode } from "react";
import { createRequiredContext } from "../shell/requiredContext";
import { useAppUpdater, type AppUpdaterApi } from "./useAppUpdater";

// The context itself is exported for views under test, which give it a state of their own.
export const [AppUpdaterContext, useAppUpdaterContext] = createRequiredContext<AppUpdaterApi>("useAppUpdaterContext", "AppUpdaterProvider");

export function AppUpdaterProvider({ children }: { children: ReactNode }) {
  const api = useAppUpdater();
  const value = useMemo(
    () => api,
    // The operations are fixed for the page; only the state changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [api.updater],
  );
  return <AppUpdaterContext.Provider value={value}>{children}</AppUpdaterContext.Provider>;
}
