// A command's short form for a folded card: the program's base name and its first two plain
// arguments, skipping options and the values of the options that name a folder or package.
const VALUE_OPTIONS = new Set(["--cwd", "--manifest-path", "--package", "--workspace", "-C", "-p"]);
const SCRIPT_RUNNERS = new Set(["npm", "pnpm", "yarn"]);

/** Shell words with quoted strings kept whole and their quotes removed. */
export function shellWords(command: string): string[] {
  const words: string[] = [];
  const pattern = /"((?:[^"\\]|\\.)*)"|'([^']*)'|(\S+)/g;
  for (const match of command.matchAll(pattern)) words.push(match[1] ?? match[2] ?? match[3]);
  return words;
}

export function commandSummary(command: string): string {
  const words = shellWords(command.trim());
  if (words.length === 0) return "Command";
  const program = words[0].split(/[\\/]/).pop() || words[0];
  const rest = words.slice(1);
  if (SCRIPT_RUNNERS.has(program) && rest[0] === "run" && rest[1]) return `${program} run ${rest[1]}`;
  const plain: string[] = [];
  for (let index = 0; index < rest.length && plain.length < 2; index += 1) {
    const word = rest[index];
    if (VALUE_OPTIONS.has(word)) {
      index += 1;
      continue;
    }
    if (word.startsWith("-")) continue;
    plain.push(word);
  }
  return [program, ...plain].join(" ");
}
