// The short-locate pane.
"use strict";

function updateLocateDestinations(codes) {
  const options = codes.map((code) => {
    const option = document.createElement("option");
    option.value = code;
    option.textContent = code
      .replaceAll("_", " ")
      .replace(/SHORT LOCATE$/, "")
      .trim();
    return option;
  });
  $("loc-dest").replaceChildren(...options);
  $("locate-toggle").style.display = codes.length > 0 ? "" : "none";
}
