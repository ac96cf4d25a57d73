// The chain of state holders, outermost first (inner holders read outer ones while they are
// created), with the shell inside. The repository workspace keeps its state in its own store.
import { AppAppearanceProvider } from "./AppAppearanceProvider";
import { AppSettingsProvider } from "./AppSettingsProvider";
import { AppShell } from "./AppShell";
import { AppTransientUiProvider } from "./AppTransientUiProvider";

export function App() {
  return (
    <AppAppearanceProvider>
      <AppSettingsProvider>
        <AppTransientUiProvider>
          <AppShell />
        </AppTransientUiProvider>
      </AppSettingsProvider>
    </AppAppearanceProvider>
  );
}
