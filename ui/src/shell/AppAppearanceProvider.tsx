// Holder of the appearance choice, the system colour scheme and the effective theme, which is
// written to the document root before the page paints.
import { useCallback, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { readAppearance, writeAppearance, type Appearance } from "../preferences/preferences";
import { applyTheme, effectiveTheme, type Theme } from "./appearance";
import { createRequiredContext } from "./requiredContext";

export interface AppAppearance {
  appearance: Appearance;
  theme: Theme;
  setAppearance: (appearance: Appearance) => void;
}

const [AppearanceContext, useAppAppearanceContext] = createRequiredContext<AppAppearance>(
  "useAppAppearanceContext",
  "AppAppearanceProvider",
);
export { useAppAppearanceContext };

const DARK_QUERY = "(prefers-color-scheme: dark)";

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
}

export function AppAppearanceProvider({ children }: { children: ReactNode }) {
  const [appearance, setStoredAppearance] = useState<Appearance>(readAppearance);
  const [systemDark, setSystemDark] = useState(systemPrefersDark);

  useLayoutEffect(() => {
    if (appearance !== "system" || typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(DARK_QUERY);
    const follow = () => setSystemDark(query.matches);
    follow();
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [appearance]);

  const theme = effectiveTheme(appearance, systemDark);
  useLayoutEffect(() => applyTheme(document.documentElement, theme), [theme]);

  const setAppearance = useCallback((next: Appearance) => {
    writeAppearance(next);
    setStoredAppearance(next);
  }, []);

  const value = useMemo(() => ({ appearance, theme, setAppearance }), [appearance, theme, setAppearance]);
  return <AppearanceContext.Provider value={value}>{children}</AppearanceContext.Provider>;
}
