// The page's script. Until the full front end lands it only shows that it was loaded
// under the page's policy; the version badge is filled by the inline script.
"use strict";

document.getElementById("status-text").textContent = "Ready";
