"use strict";
window.app = true;
