#pragma once
// The embedded front end, each with one probe script added after the page's own scripts.
#include "shell/asset_table.h"

namespace kestrune::page_window {

// Connects and reports what the page and the engine show (probe.js).
const shell::AssetTable& probed_page();
// Drives the trading hotkeys and application keys with real key presses (hotkey_probe.js).
const shell::AssetTable& hotkey_page();
// Types a limit order into the order bar with real key presses (order_entry_probe.js).
const shell::AssetTable& order_entry_page();
// Opens the configuration dialog from the symbol field and types on (dialog_focus_probe.js).
const shell::AssetTable& dialog_focus_page();
// Shows the texts the test gives in their status lines and reports their widths
// (status_texts_probe.js).
const shell::AssetTable& status_texts_page();
// Moves through a long orders table with real key presses as orders arrive
// (orders_table_probe.js).
const shell::AssetTable& orders_table_page();
// Lists contracts in the positions and orders tables and reports how their rows are laid out
// (contract_labels_probe.js).
const shell::AssetTable& contract_labels_page();
// Shows long texts in the status lines over a connected page and reports what moved
// (status_over_page_probe.js).
const shell::AssetTable& status_over_page_page();
// Turns the wheel over a long orders table as orders arrive (orders_wheel_probe.js).
const shell::AssetTable& orders_wheel_page();
// Clicks the rows' Close and Cancel buttons at their right edge in long tables and reports
// what each click reached and moved (row_button_edges_probe.js).
const shell::AssetTable& row_button_edges_page();

}  // namespace kestrune::page_window
