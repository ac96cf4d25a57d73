// The interface's type check (what `tsc --noEmit -p .` reports) and its lint (what
// `eslint --max-warnings 0 .` reports) against one TypeScript program. The type-aware lint rules
// ask the checker the type check has just run, so the sources are parsed and checked once rather
// than once for each. Exits non-zero when either finds anything; both always run.
import { ESLint } from "eslint";
import { dirname, join, relative } from "node:path";
import process from "node:process";
import { fileURLToPath } from "node:url";
import ts from "typescript";

const root = dirname(dirname(fileURLToPath(import.meta.url)));

function typeProgram() {
  const parsed = ts.getParsedCommandLineOfConfigFile(join(root, "tsconfig.json"), { noEmit: true }, {
    ...ts.sys,
    onUnRecoverableConfigFileDiagnostic: (diagnostic) => {
      throw new Error(ts.flattenDiagnosticMessageText(diagnostic.messageText, "\n"));
    },
  });
  // The lint walks the syntax trees upwards, so they keep their parent links.
  const host = ts.createCompilerHost(parsed.options, true);
  return ts.createProgram({
    rootNames: parsed.fileNames,
    options: parsed.options,
    projectReferences: parsed.projectReferences,
    configFileParsingDiagnostics: parsed.errors,
    host,
  });
}

function typecheck(program) {
  const diagnostics = ts.sortAndDeduplicateDiagnostics(ts.getPreEmitDiagnostics(program));
  if (diagnostics.length === 0) return true;
  const host = {
    getCanonicalFileName: (name) => name,
    getCurrentDirectory: () => root,
    getNewLine: () => ts.sys.newLine,
  };
  const format = process.stdout.isTTY ? ts.formatDiagnosticsWithColorAndContext : ts.formatDiagnostics;
  process.stdout.write(format(diagnostics, host));
  process.stdout.write(`Type check: ${diagnostics.length} error${diagnostics.length === 1 ? "" : "s"}.\n`);
  return false;
}

async function lint(program) {
  // The files the program holds take their types from it; the plain scripts outside it keep the
  // lint configuration's own settings.
  const eslint = new ESLint({
    cwd: root,
    overrideConfig: {
      files: program.getRootFileNames().map((file) => relative(root, file)),
      languageOptions: { parserOptions: { projectService: false, programs: [program] } },
    },
  });
  const results = await eslint.lintFiles(["."]);
  const formatter = await eslint.loadFormatter("stylish");
  const output = await formatter.format(results);
  if (output) process.stdout.write(`${output}\n`);
  const errors = results.reduce((sum, result) => sum + result.errorCount, 0);
  const warnings = results.reduce((sum, result) => sum + result.warningCount, 0);
  // A warning fails as an error does (the command line's --max-warnings 0).
  if (errors === 0 && warnings > 0) process.stdout.write("ESLint found too many warnings (maximum: 0).\n");
  return errors === 0 && warnings === 0;
}

const program = typeProgram();
const typesPass = typecheck(program);
const lintPasses = await lint(program);
process.exitCode = typesPass && lintPasses ? 0 : 1;
