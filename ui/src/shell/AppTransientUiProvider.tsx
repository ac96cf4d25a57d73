// Holder of the transient interface flags and of the first-run setup check.
import { useEffect, useMemo, useReducer, useRef, type Dispatch, type ReactNode } from "react";
import { querySetup } from "../ipc";
import { useAppSettingsContext } from "./AppSettingsProvider";
import { startFirstRunCheck } from "./firstRun";
import { requestedSettingsSection } from "./openSettingsRequest";
import { createRequiredContext } from "./requiredContext";
import { INITIAL_TRANSIENT_UI, transientUiReducer, type TransientUiAction, type TransientUiState } from "./transientUi";
import { OPEN_SETTINGS_EVENT, OPEN_SETUP_EVENT } from "./windowEvents";

export interface AppTransientUi {
  ui: TransientUiState;
  dispatch: Dispatch<TransientUiAction>;
}

const [TransientUiContext, useAppTransientUiContext] = createRequiredContext<AppTransientUi>(
  "useAppTransientUiContext",
  "AppTransientUiProvider",
);
export { useAppTransientUiContext };

export function AppTransientUiProvider({ children }: { children: ReactNode }) {
  const { inShell } = useAppSettingsContext();
  const [ui, dispatch] = useReducer(transientUiReducer, INITIAL_TRANSIENT_UI);

  // Decided once per page, however often the holder mounts.
  const started = useRef(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    if (!started.current) {
      started.current = true;
      void startFirstRunCheck({
        inShell,
        querySetup: () => querySetup(),
        setPending: (pending) => dispatch({ type: "startup-setup-pending", pending }),
        openSetup: () => dispatch({ type: "open-setup" }),
        alive: () => alive.current,
      });
    }
    return () => {
      alive.current = false;
    };
  }, [inShell]);

  useEffect(() => {
    const onOpenSettings = (event: Event) =>
      dispatch({ type: "open-settings", section: requestedSettingsSection((event as CustomEvent).detail) });
    const onOpenSetup = () => dispatch({ type: "open-setup" });
    window.addEventListener(OPEN_SETTINGS_EVENT, onOpenSettings);
    window.addEventListener(OPEN_SETUP_EVENT, onOpenSetup);
    return () => {
      window.removeEventListener(OPEN_SETTINGS_EVENT, onOpenSettings);
      window.removeEventListener(OPEN_SETUP_EVENT, onOpenSetup);
    };
  }, []);

  const value = useMemo(() => ({ ui, dispatch }), [ui]);
  return <TransientUiContext.Provider value={value}>{children}</TransientUiContext.Provider>;
}
