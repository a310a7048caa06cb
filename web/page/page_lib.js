// What the browser's GLUT asks of the page: the window title and frames.
// Linked with --js-library; the page's main.js supplies Module.requestFrame.
mergeInto(LibraryManager.library, {
  pageSetTitle: function (title) {
    document.title = UTF8ToString(title);
  },
  pageRequestFrame: function () {
    Module.requestFrame();
  },
});
