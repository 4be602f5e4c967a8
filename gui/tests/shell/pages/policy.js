"use strict";

function imageSettled(image) {
  if (image.complete) return Promise.resolve();
  return new Promise((resolve) => image.addEventListener("error", resolve, { once: true }));
}

function headersOf(response) {
  return {
    status: response.status,
    type: response.headers.get("content-type"),
    policy: response.headers.get("content-security-policy"),
  };
}

finish(async () => {
  const injected = document.createElement("script");
  injected.textContent = "window.injectedInlineRan = true;";
  document.body.appendChild(injected);

  let evalBlocked = false;
  try {
    eval("1 + 1");
  } catch (error) {
    evalBlocked = error instanceof EvalError;
  }
  let functionBlocked = false;
  try {
    new Function("return 1")();
  } catch (error) {
    functionBlocked = error instanceof EvalError;
  }
  await imageSettled(document.getElementById("broken"));

  await report("scripts", {
    hashedInline: window.hashedInlineRan === true,
    injectedInline: window.injectedInlineRan === true,
    handlerAttribute: window.handlerAttributeRan === true,
    evalBlocked,
    functionBlocked,
  });
  await report("style_attribute", getComputedStyle(document.getElementById("styled")).width);

  const statuses = {};
  for (const path of ["/missing.js", "/POLICY.html", "/", "/policy.html/", "/../policy.html"]) {
    statuses[path] = (await fetch(path)).status;
  }
  await report("statuses", statuses);
  await report("page_headers", headersOf(await fetch("/policy.html")));
  await report("script_headers", headersOf(await fetch("/policy.js")));
});
