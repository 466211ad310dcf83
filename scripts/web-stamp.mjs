// Names the site's cache for its build: a hash of every file of the site folder (the worker
// itself included, without the two lines this writes) goes into the worker's `build` line,
// and the list of the files with the SHA-256 of each into its `files` line, so that any change
// to any file of the site gives a new worker with a new cache, and the worker can tell this
// build's files from another's. Files in subfolders (the manifest's screenshots) are not
// listed. Safe to run again on a built or copied site.
// Usage: node scripts/web-stamp.mjs <site folder> [worker template]
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, writeFileSync, statSync } from "node:fs";
import path from "node:path";

const [site, template] = process.argv.slice(2);
if (!site) {
  console.error("usage: web-stamp.mjs <site folder> [worker template]");
  process.exit(2);
}
const worker = path.join(site, "sw.js");
const unstamped = readFileSync(template ?? worker, "utf8")
  .replace(/^const build = .*$/m, 'const build = "unstamped";')
  .replace(/^const files = .*$/m, "const files = [];");

const names = readdirSync(site)
  .filter((name) => name !== "sw.js" && statSync(path.join(site, name)).isFile())
  .sort();
const hash = createHash("sha256");
for (const name of names) {
  hash.update(name + "\0");
  hash.update(readFileSync(path.join(site, name)));
  hash.update("\0");
}
hash.update(unstamped);
const build = hash.digest("hex").slice(0, 16);
// The folder itself is the page a visit asks for.
const sha256 = (name) => createHash("sha256").update(readFileSync(path.join(site, name))).digest("hex");
const files = [["./", sha256("index.html")], ...names.map((name) => [name, sha256(name)])];
writeFileSync(worker, unstamped
  .replace(/^const build = .*$/m, `const build = "${build}";`)
  .replace(/^const files = .*$/m, `const files = ${JSON.stringify(files)};`));
console.log(`${worker}: build ${build}, ${files.length} files`);
