import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { querySystemTimeFormat } from "./ipc";
import { App } from "./shell/App";
import "./styles.css";

const root = document.getElementById("root");
if (!root) throw new Error("Application root element is missing");

void querySystemTimeFormat().then(() => {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
});
