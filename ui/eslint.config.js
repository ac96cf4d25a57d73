// The interface's lint rules: ESLint's and typescript-eslint's recommended sets with the type
// checker's view of promises (a dropped one says so with `void`), and the rules of hooks.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import tseslint from "typescript-eslint";

const NATIVE_DIALOGS = ["alert", "confirm", "prompt"];
const NATIVE_DIALOG_MESSAGE = "Ask through windowDialogs (the window's own dialog), not the web view's native box.";

export default tseslint.config(
  { ignores: ["node_modules/", "dist/"] },
  js.configs.recommended,
  ...tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: dirname(fileURLToPath(import.meta.url)) },
    },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      // Stores are closures without `this` and props name their callbacks as methods; both are
      // called detached by design.
      "@typescript-eslint/unbound-method": "off",
      // The backend's failures are plain message strings, and tests reproduce them as such.
      "@typescript-eslint/only-throw-error": "off",
      "@typescript-eslint/prefer-promise-reject-errors": "off",
      // `unknown | null` states that an argument may be sent as null.
      "@typescript-eslint/no-redundant-type-constituents": "off",
      // The web view's own boxes are untitled, unstyled and block the page; every question is
      // asked through the window's dialog (src/common/dialog/windowDialogs.ts).
      "no-restricted-globals": ["error", ...NATIVE_DIALOGS.map((name) => ({ name, message: NATIVE_DIALOG_MESSAGE }))],
      "no-restricted-properties": [
        "error",
        ...["window", "globalThis", "self", "top", "parent"].flatMap((object) =>
          NATIVE_DIALOGS.map((property) => ({ object, property, message: NATIVE_DIALOG_MESSAGE })),
        ),
      ],
    },
  },
  {
    // Fakes answer with promises whether or not they wait for anything.
    files: ["**/*.test.ts", "**/*.testSupport.ts", "src/ipc/testTransport.ts"],
    rules: { "@typescript-eslint/require-await": "off" },
  },
  // Plain scripts outside the TypeScript program.
  { files: ["eslint.config.js", "scripts/typecheckAndLint.js"], extends: [tseslint.configs.disableTypeChecked] },
);
