// The WebGL half of the browser's GL: one context on the page's canvas, one
// shader that passes clip coordinates and finished colours through, and one
// draw of triangles for each flushed batch. Linked with --js-library.
mergeInto(LibraryManager.library, {
  // Creates the context; depth 1 asks for a depth buffer. Returns 0 on failure.
  webglCreate: function (width, height, depth) {
    var canvas = document.getElementById('canvas');
    canvas.width = width;
    canvas.height = height;
    // Opaque, aliased and kept between frames, as a GL window's back buffer
    // is once swapped: the clear colour's alpha of 0 must not show the page.
    var gl = canvas.getContext('webgl', {
      alpha: false, depth: !!depth, stencil: false, antialias: false,
      premultipliedAlpha: false, preserveDrawingBuffer: true,
    });
    if (!gl) {
      Module.webgl = null;
      return 0;
    }
    var vs = gl.createShader(gl.VERTEX_SHADER);
    gl.shaderSource(vs, 'attribute vec4 clip; attribute vec4 colour; varying vec4 c;' +
                        'void main() { gl_Position = clip; c = colour; }');
    gl.compileShader(vs);
    var fs = gl.createShader(gl.FRAGMENT_SHADER);
    gl.shaderSource(fs, 'precision highp float; varying vec4 c; void main() { gl_FragColor = c; }');
    gl.compileShader(fs);
    var program = gl.createProgram();
    gl.attachShader(program, vs);
    gl.attachShader(program, fs);
    gl.bindAttribLocation(program, 0, 'clip');
    gl.bindAttribLocation(program, 1, 'colour');
    gl.linkProgram(program);
    gl.useProgram(program);
    var buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.enableVertexAttribArray(0);
    gl.enableVertexAttribArray(1);
    // 20 bytes a vertex: clip x, y, z, w as floats, then RGBA bytes.
    gl.vertexAttribPointer(0, 4, gl.FLOAT, false, 20, 0);
    gl.vertexAttribPointer(1, 4, gl.UNSIGNED_BYTE, true, 20, 16);
    gl.depthFunc(gl.LESS);
    Module.webgl = { gl: gl, capacity: 0 };
    return 1;
  },

  // A new size for the drawing buffer (which clears it); the viewport stays
  // as the program last set it, as GL's does when a window is resized.
  webglResize: function (width, height) {
    var canvas = document.getElementById('canvas');
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
  },

  // Without a context (no WebGL) every call below does nothing.
  webglClear: function (colour, depth, r, g, b, a) {
    if (!Module.webgl) return;
    var gl = Module.webgl.gl;
    gl.clearColor(r, g, b, a);
    gl.clear((colour ? gl.COLOR_BUFFER_BIT : 0) | (depth ? gl.DEPTH_BUFFER_BIT : 0));
  },

  webglViewport: function (x, y, width, height) {
    if (!Module.webgl) return;
    Module.webgl.gl.viewport(x, y, width, height);
  },

  webglDepthTest: function (on) {
    if (!Module.webgl) return;
    var gl = Module.webgl.gl;
    if (on) gl.enable(gl.DEPTH_TEST); else gl.disable(gl.DEPTH_TEST);
  },

  // Draws the `count` vertices at `vertices` as triangles, in their order.
  webglDraw: function (vertices, count) {
    var w = Module.webgl;
    if (!w) return;
    var gl = w.gl;
    var bytes = count * 20;
    if (bytes > w.capacity) {
      gl.bufferData(gl.ARRAY_BUFFER, bytes, gl.DYNAMIC_DRAW);
      w.capacity = bytes;
    }
    gl.bufferSubData(gl.ARRAY_BUFFER, 0, HEAPU8.subarray(vertices, vertices + bytes));
    gl.drawArrays(gl.TRIANGLES, 0, count);
  },
});
