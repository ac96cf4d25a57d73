// The chain of state holders, outermost first (inner holders read outer ones while they are
// created), with the shell inside the agent and shortcut holders. The repository workspace keeps
// its state in its own store.
import type { ReactNode } from "react";
import { AppAppearanceProvider } from "./AppAppearanceProvider";
import { AppSettingsProvider } from "./AppSettingsProvider";
import { AgentRequestsMount } from "../agents/requests/AgentRequestsMount";
import { AgentWorkspaceMount } from "./AgentWorkspaceMount";
import { AppShell } from "./AppShell";
import { AppTransientUiProvider } from "./AppTransientUiProvider";
import { AppShortcutProvider } from "../shortcuts/AppShortcutProvider";
import { AppUpdaterProvider, useAppUpdaterContext } from "../updates/AppUpdaterProvider";

// The native menu's "check-for-updates" is a manual check.
function ShortcutLayer({ children }: { children: ReactNode }) {
  const { checkForUpdates } = useAppUpdaterContext();
  return <AppShortcutProvider onCheckForUpdates={() => void checkForUpdates("manual")}>{children}</AppShortcutProvider>;
}

export function App() {
  return (
    <AppAppearanceProvider>
      <AppSettingsProvider>
        <AppUpdaterProvider>
          <AppTransientUiProvider>
            <AgentWorkspaceMount>
              <AgentRequestsMount>
                <ShortcutLayer>
                  <AppShell />
                </ShortcutLayer>
              </AgentRequestsMount>
            </AgentWorkspaceMount>
          </AppTransientUiProvider>
        </AppUpdaterProvider>
      </AppSettingsProvider>
    </AppAppearanceProvider>
  );
}
