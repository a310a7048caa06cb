// Khronos glTF-Validator over .glb files: one JSON line per file with its
// error, warning, info and hint counts and its messages; exit 1 if any file has an error or warning.
import { readFileSync } from "node:fs";
import validator from "gltf-validator";

let bad = 0;
for (const path of process.argv.slice(2)) {
    const report = await validator.validateBytes(new Uint8Array(readFileSync(path)), {
        uri: path,
        maxIssues: 50,
    });
    const i = report.issues;
    if (i.numErrors || i.numWarnings) bad++;
    console.log(JSON.stringify({
        path,
        errors: i.numErrors,
        warnings: i.numWarnings,
        infos: i.numInfos,
        hints: i.numHints,
        messages: i.messages.map((m) => `${m.code} ${m.pointer || ""} ${m.message}`),
        vertices: report.info && report.info.totalVertexCount,
        triangles: report.info && report.info.totalTriangleCount,
    }));
}
process.exit(bad ? 1 : 0);
