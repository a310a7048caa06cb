// The viewer's WebGL context, made on the page's canvas at its laid-out
// drawing-buffer size while the wasm downloads, so that the viewer's window
// opens at its final size; web/gl/webgl.js takes it as the GL layer's own.

// One shader that passes clip coordinates and finished colours through; 20
// bytes a vertex: clip x, y, z, w as floats, then RGBA bytes.
const VERTEX = 'attribute vec4 clip; attribute vec4 colour; varying vec4 c;' +
  'void main() { gl_Position = clip; c = colour; }';
const FRAGMENT = 'precision highp float; varying vec4 c; void main() { gl_FragColor = c; }';

// A context of side x side pixels on `canvas`, with the depth buffer the
// viewer asks for, as { gl, capacity }; null if the browser offers no WebGL;
// { gl: null, problem } if its WebGL cannot compile or link the shader.
export function makeContext(canvas, side) {
  canvas.width = side;
  canvas.height = side;
  // Opaque, aliased and kept between frames, as a GL window's back buffer
  // is once swapped: the clear colour's alpha of 0 must not show the page.
  const gl = canvas.getContext('webgl', {
    alpha: false, depth: true, stencil: false, antialias: false,
    premultipliedAlpha: false, preserveDrawingBuffer: true,
  });
  if (!gl) return null;
  const problem = (what, log) => ({ gl: null, problem: `This browser's WebGL could not ${what} the viewer's ` +
    `shader${log ? ` (${log.trim()})` : ''}. Update the browser or its graphics driver, or open the page in another browser.` });
  const shader = (type, text) => {
    const s = gl.createShader(type);
    gl.shaderSource(s, text);
    gl.compileShader(s);
    return s;
  };
  const program = gl.createProgram();
  for (const [type, text] of [[gl.VERTEX_SHADER, VERTEX], [gl.FRAGMENT_SHADER, FRAGMENT]]) {
    const s = shader(type, text);
    // A lost context answers null: that is no failure of the shader's.
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS) && !gl.isContextLost())
      return problem('compile', gl.getShaderInfoLog(s));
    gl.attachShader(program, s);
  }
  gl.bindAttribLocation(program, 0, 'clip');
  gl.bindAttribLocation(program, 1, 'colour');
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS) && !gl.isContextLost())
    return problem('link', gl.getProgramInfoLog(program));
  gl.useProgram(program);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.enableVertexAttribArray(0);
  gl.enableVertexAttribArray(1);
  gl.vertexAttribPointer(0, 4, gl.FLOAT, false, 20, 0);
  gl.vertexAttribPointer(1, 4, gl.UNSIGNED_BYTE, true, 20, 16);
  gl.depthFunc(gl.LESS);
  return { gl, capacity: 0 };
}
