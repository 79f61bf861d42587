// Builds the site: the show page, then the stage page into the same folder. Each is one page of
// one script and one stylesheet (the show page's settings: everything is served from the
// program's memory), which a single Vite build of two pages cannot give. Both refer to their
// files by relative paths (base "./"): the web view loads the site at its root, a phone on the
// stage loads the stage page under /s/CODE/.
//
//   node build-site.mjs [--outDir DIR] [--emptyOutDir]
import { build } from "vite";

const args = process.argv.slice(2);
const at = args.indexOf("--outDir");
const outDir = at >= 0 ? args[at + 1] : "dist";
const emptyOutDir = args.includes("--emptyOutDir") || at < 0;

await build({ base: "./", build: { outDir, emptyOutDir } });
await build({
  base: "./",
  build: {
    outDir,
    emptyOutDir: false,
    rollupOptions: { input: "stage.html", output: { assetFileNames: "assets/stage-[hash][extname]" } },
  },
});
