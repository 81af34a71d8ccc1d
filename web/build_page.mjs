// Makes lbm640.html, the whole page in one file that works opened from disk
// and served alike: the page's markup with its styles, icon and script
// inlined; the worker's source (the module's WebAssembly, Emscripten's
// loader, the zip library and worker.js) held by the script as a string; a
// security policy that lets exactly these run and connects nowhere.
//
//   node build_page.mjs path/to/lbm640_module.js path/to/lbm640.html
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const [moduleScript, output] = process.argv.slice(2);
if (!moduleScript || !output) {
  console.error("use: node build_page.mjs lbm640_module.js lbm640.html");
  process.exit(1);
}
// The page may be at most this large.
const LARGEST_PAGE = 400 * 1024;

const text = (path) => readFileSync(path, "utf8");
const fflateFolder = join(here, "node_modules", "fflate");
const fflate = JSON.parse(text(join(fflateFolder, "package.json")));

const wasm = readFileSync(moduleScript.replace(/\.js$/, ".wasm")).toString("base64");
const workerSource = [
  `const LBM640_WASM = "${wasm}";`,
  text(moduleScript),
  text(join(fflateFolder, "umd", "index.js")),
  text(join(here, "worker.js")),
].join("\n");

// In the script the worker's source is a string whose every "<" is escaped,
// so that nothing in it can end the script element.
const workerString = JSON.stringify(workerSource).replace(/</g, "\\u003c");
const pageScript = text(join(here, "page.js"));
if (!pageScript.includes('"@WORKER_SOURCE@"')) throw new Error("page.js has no place for the worker's source");
const script = pageScript.replace('"@WORKER_SOURCE@"', () => workerString);
const style = text(join(here, "page.css"));
if (/<\/script/i.test(script) || /<\/style/i.test(style)) throw new Error("an inlined part would end its element");

const hash = (content) => `'sha256-${createHash("sha256").update(content, "utf8").digest("base64")}'`;
// Only this script and this style run; WebAssembly may be compiled (in the
// worker, which takes the page's policy); the worker comes from a blob;
// pictures are data and blobs; nothing is fetched or sent.
const policy = [
  "default-src 'none'",
  `script-src ${hash(script)} 'wasm-unsafe-eval'`,
  `style-src ${hash(style)}`,
  "img-src data: blob:",
  "worker-src blob:",
  "connect-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");

const icon = `data:image/svg+xml;base64,${readFileSync(join(here, "icon.svg")).toString("base64")}`;
const licences =
  ` lbm640: MIT licence (see LICENSE in its sources). This page holds fflate ${fflate.version}` +
  ` (https://github.com/101arrowz/fflate), under this licence:\n\n${text(join(fflateFolder, "LICENSE")).trim()}\n`;
if (licences.includes("--")) throw new Error("a licence text would end its comment");

const page = text(join(here, "page.html"))
  .replace("@CSP@", () => policy)
  .replaceAll("@ICON@", () => icon)
  .replace("@STYLE@", () => style)
  .replace("@LICENCES@", () => licences)
  .replace("@SCRIPT@", () => script);
const size = Buffer.byteLength(page);
if (size > LARGEST_PAGE) throw new Error(`the page is ${size} bytes, more than ${LARGEST_PAGE}`);
writeFileSync(output, page);
console.log(`${output}: ${size} bytes`);
