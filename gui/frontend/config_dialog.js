// The configuration dialog.
"use strict";
