"use strict";

// A call that is still being worked on when the page asks to close its window.
window.__KESTRUNE__.invoke("block");
window.__KESTRUNE__.invoke("close_window");
