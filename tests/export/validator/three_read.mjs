// A second reader of .glb files: three.js's GLTFLoader, as browsers and web
// 3-D viewers load them, run in Node. Prints one JSON line per file: its mesh's
// attributes as three holds them, the index, the material's sidedness and the extras.
import { readFileSync } from 'node:fs';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { DoubleSide } from 'three';

for (const path of process.argv.slice(2)) {
  const data = readFileSync(path);
  const gltf = await new GLTFLoader().parseAsync(data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength), '');
  const meshes = [];
  gltf.scene.traverse((o) => { if (o.isMesh) meshes.push(o); });
  const [mesh] = meshes;
  const a = mesh.geometry.attributes;
  console.log(JSON.stringify({
    path,
    meshes: meshes.length,
    position: Array.from(a.position.array),
    normal: Array.from(a.normal.array),
    color: a.color ? Array.from(a.color.array) : null,
    index: mesh.geometry.index ? Array.from(mesh.geometry.index.array) : null,
    doubleSided: mesh.material.side === DoubleSide,
    vertexColors: mesh.material.vertexColors,
    extras: gltf.asset.extras,
  }));
}
