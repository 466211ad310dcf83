// Packs the game's media for the page: every file of the Resources folder, in name order, as
// a 4-byte little-endian name length, the name, a 4-byte little-endian size and the bytes,
// the whole gzip-compressed (no name or time in its header, so the same media give the same
// file). The page unpacks it into /Resources/ (src/platform/web/GameModulePre.js).
// Usage: node scripts/web-media.mjs <Resources folder> <output file>
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { gzipSync, constants } from "node:zlib";
import path from "node:path";

const [folder, output] = process.argv.slice(2);
if (!folder || !output) {
  console.error("usage: web-media.mjs <Resources folder> <output file>");
  process.exit(2);
}
const parts = [];
let raw = 0;
for (const name of readdirSync(folder).sort()) {
  const file = path.join(folder, name);
  if (!statSync(file).isFile()) {
    continue;
  }
  const bytes = readFileSync(file);
  const nameBytes = Buffer.from(name, "utf8");
  const header = Buffer.alloc(8 + nameBytes.length);
  header.writeUInt32LE(nameBytes.length, 0);
  nameBytes.copy(header, 4);
  header.writeUInt32LE(bytes.length, 4 + nameBytes.length);
  parts.push(header, bytes);
  raw += bytes.length;
}
const packed = gzipSync(Buffer.concat(parts), { level: constants.Z_BEST_COMPRESSION, memLevel: 9 });
writeFileSync(output, packed);
console.log(`${output}: ${raw} bytes of media in ${packed.length}`);
