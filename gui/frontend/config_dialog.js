// The configuration dialog.
"use strict";

let configModalOpen = false;

function updateBrokerFields() {
  const dxtrade = $("cfg-broker").value === "dxtrade";
  $("cfg-dxtrade-fields").style.display = dxtrade ? "" : "none";
  $("cfg-ibkr-fields").style.display = dxtrade ? "none" : "";
}

function fillConfigForm(config) {
  setConfiguredBroker(config.broker_type);
  updateBrokerFields();
  $("cfg-url").value = config.base_url || "";
  $("cfg-user").value = config.username || "";
  $("cfg-pass").value = config.password || "";
  $("cfg-gateway").value = config.gateway_address || "";
  $("cfg-account").value = config.account_id || "";
  $("cfg-client-id").value = config.client_id ?? "";
  $("cfg-allow-live").checked = config.allow_live === true;
}

// Opens also when the settings cannot be read, with the fields as they were.
async function openConfigModal() {
  try {
    fillConfigForm(await invoke("get_config"));
  } catch (error) {
    console.error("Failed to load config:", error);
  }
  $("config-modal").style.display = "";
  configModalOpen = true;
  firstShownField().focus();
}

// The URL field, or the gateway field while the dxTrade group is hidden: the dialog takes
// the focus, so keys typed after Escape never reach a field behind the backdrop.
function firstShownField() {
  return $("cfg-dxtrade-fields").style.display === "none" ? $("cfg-gateway") : $("cfg-url");
}

function closeConfigModal() {
  $("config-modal").style.display = "none";
  configModalOpen = false;
}

// Every field is sent, also the hidden broker's, so its stored values stay. No theme: only
// cycling the theme changes it. The password goes as typed, spaces included.
function configFromForm() {
  // The field's own validation admits only whole numbers from 0, written in any form (1e3).
  const clientId = $("cfg-client-id").valueAsNumber;
  return {
    broker_type: $("cfg-broker").value,
    base_url: $("cfg-url").value.trim(),
    username: $("cfg-user").value.trim(),
    password: $("cfg-pass").value,
    gateway_address: $("cfg-gateway").value.trim(),
    client_id: Number.isNaN(clientId) ? null : clientId,
    account_id: $("cfg-account").value.trim(),
    allow_live: $("cfg-allow-live").checked,
  };
}

async function saveConfig(event) {
  event.preventDefault();
  try {
    await invoke("save_config", { config: configFromForm() });
  } catch (error) {
    setStatus("Save failed: " + error);
    return;
  }
  setStatus("Config saved");
  closeConfigModal();
}

$("cfg-broker").addEventListener("change", updateBrokerFields);
$("cfg-pass-toggle").addEventListener("click", () => {
  const field = $("cfg-pass");
  field.type = field.type === "password" ? "text" : "password";
});
$("cfg-cancel").addEventListener("click", closeConfigModal);
$("config-form").addEventListener("submit", saveConfig);
