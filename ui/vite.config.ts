import { availableParallelism } from "node:os";
import { resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import { backendLibraries } from "./scripts/backendLibraries";
import { noticesPlugin } from "./scripts/notices";
import { terminalFontAsset, terminalFontPlugin } from "./scripts/terminalFont";

const root = fileURLToPath(new URL(".", import.meta.url));

// The three pages, the main script and everything they load are built together: the native
// build embeds the output folder as the application's asset table.
export default defineConfig({
  base: "/",
  esbuild: { jsx: "automatic" },
  plugins: [noticesPlugin(root, () => [terminalFontAsset()], backendLibraries), terminalFontPlugin()],
  server: { port: 1420, strictPort: true, host: "localhost" },
  build: {
    target: "es2022",
    // The policy forbids inline scripts and the window never needs the preload helper.
    modulePreload: { polyfill: false },
    // Every image stays a file of its own rather than a data: address.
    assetsInlineLimit: 0,
    rollupOptions: {
      input: {
        main: resolve(root, "index.html"),
        splashscreen: resolve(root, "splashscreen.html"),
        "pdf-export": resolve(root, "pdf-export.html"),
      },
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts", "scripts/**/*.test.ts"],
    environment: "node",
    // Vitest keeps a core for itself by default, which on a two-core machine leaves one worker;
    // the files spend most of their time loading, so one worker per core is about twice as fast.
    maxWorkers: availableParallelism(),
    minWorkers: 1,
    // Each file still gets a fresh worker of its own; a thread starts and loads its modules with
    // less work than a child process (about a fifth less CPU time for the whole suite).
    pool: "threads",
  },
});
