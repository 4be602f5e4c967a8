// The account, metrics, positions and orders views drawn from a state.
"use strict";

function fmt(value) {
  return value === null || value === undefined ? "--" : value.toFixed(2);
}

function setSignedMetric(element, value) {
  const number = value ?? 0;
  element.textContent = fmt(number);
  element.className = "metric-value " + (number >= 0 ? "positive" : "negative");
}

function resetMetrics() {
  for (const id of ["m-equity", "m-bp", "m-openpl", "m-dayrpl", "m-margin"]) {
    $(id).textContent = "--";
    $(id).className = "metric-value";
  }
}

function updateMetrics(metrics) {
  if (!metrics) {
    resetMetrics();
    return;
  }
  $("m-equity").textContent = fmt(metrics.equity);
  $("m-bp").textContent = fmt(metrics.stockBuyingPower);
  setSignedMetric($("m-openpl"), metrics.openPl);
  setSignedMetric($("m-dayrpl"), metrics.dayClosedPl);
  $("m-margin").textContent = fmt(metrics.initialMargin);
}

const ACCOUNT_SEPARATOR = " \u00b7 ";

function updateAccountInfo(account) {
  if (!account) return;
  const parts = [];
  if (account.accountCode) parts.push(account.accountCode);
  parts.push(account.paperMoney === true ? "Paper" : "Live");
  if (account.tradeAssetTypes && account.tradeAssetTypes.length > 0) parts.push(account.tradeAssetTypes.join("/"));
  if (account.currency) parts.push(account.currency);
  $("account-desc").textContent = parts.join(ACCOUNT_SEPARATOR);
}

function textOf(value) {
  return value === null || value === undefined ? "" : String(value);
}

function updateAccountSelect(accounts, currentAccount) {
  if (!accounts || accounts.length === 0) return;
  const select = $("account-select");
  const currentId = currentAccount ? textOf(currentAccount.id) : "";
  const ids = accounts.map((account) => textOf(account.id)).join(",");
  if (ids !== select.dataset.ids) {
    const options = accounts.map((account) => {
      const option = document.createElement("option");
      option.value = textOf(account.id);
      const parts = [textOf(account.id), textOf(account.accountCode), account.paperMoney === true ? "Paper" : "Live"];
      option.textContent = parts.filter((part) => part !== "").join(ACCOUNT_SEPARATOR);
      return option;
    });
    select.replaceChildren(...options);
    select.dataset.ids = ids;
  }
  if (currentId !== "" && select.value !== currentId) select.value = currentId;
}

// The views of one state, always in this order.
function drawState(state) {
  updateMetrics(state.metrics);
  updateAccountInfo(state.current_account);
  updateAccountSelect(state.accounts, state.current_account);
}
