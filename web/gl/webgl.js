// The WebGL half of the browser's GL: the one context the page made on its
// canvas (page/context.js: one shader that passes clip coordinates and
// finished colours through), and one draw of triangles for each flushed
// batch. Linked with --js-library.
mergeInto(LibraryManager.library, {
  // Takes the context the page made on its canvas at the laid-out size
  // (page/context.js, Module.webglContext), with the depth buffer `depth`
  // asks for, and leaves the canvas's size alone. Returns 0 without one.
  webglCreate: function (width, height, depth) {
    Module.webgl = Module.webglContext ? Module.webglContext(width, height, depth) : null;
    return Module.webgl ? 1 : 0;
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
