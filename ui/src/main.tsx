import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { querySystemTimeFormat } from "./ipc";
import { readAppearance } from "./preferences/preferences";
import { App } from "./shell/App";
import { applyTheme, effectiveTheme } from "./shell/appearance";
import "./styles.css";

const root = document.getElementById("root");
if (!root) throw new Error("Application root element is missing");

// The stored theme is on the page before anything else is painted.
applyTheme(
  document.documentElement,
  effectiveTheme(readAppearance(), window.matchMedia?.("(prefers-color-scheme: dark)").matches ?? true),
);

void querySystemTimeFormat().then(() => {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
});
