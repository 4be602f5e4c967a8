/*
 * Reads TWS's position feed for one account. It skips rows of other accounts and rows with no
 * quantity or a zero quantity, and turns the rest into position records with cost taken from the
 * average cost. The feed is cancelled once reading stops. A failed read before the end marker
 * turns the whole result into an error. The second function turns that error into a logged line
 * and none.
 */
#include "ibkr/fetch_positions.h"

#include <cmath>
#include <variant>

#include "ibkr/contract_from_tws.h"

namespace kestrune::ibkr {
namespace {

model::Position position_from(const tws::Position& row, double quantity) {
  const std::string con_id = std::to_string(row.con_id);
  model::Position position;
  // The uid joins the account and the contract id; for example, account A with con_id 42 gives
  // "A-42".
  position.uid = row.account + "-" + con_id;
  position.account_id = row.account;
  position.symbol = row.symbol;
  position.position_key = model::PositionKey{.instrument_id = con_id, .position_code = row.symbol};
  position.quantity = quantity;
  position.contract = contract_from_tws(row);
  if (row.average_cost) {
    // Cost uses the size without its sign; for example, -10 at an average of 5.5 gives 55. Without
    // an average cost, both cost fields stay unset.
    position.cost = std::abs(quantity) * *row.average_cost;
    position.cost_basis = row.average_cost;
  }
  return position;
}

}  // namespace

tws::TwsResult<std::vector<model::Position>> fetch_positions(TwsApi& client, const std::string& account_id) {
  auto feed = client.positions();
  if (!feed) return std::unexpected(feed.error());
  std::vector<model::Position> positions;
  auto reply = (*feed)->next();
  // Stops at the end marker or at the first failed read; reply keeps whichever of the two ended
  // the loop.
  for (; reply && !std::holds_alternative<tws::PositionEnd>(*reply); reply = (*feed)->next()) {
    const auto* row = std::get_if<tws::Position>(&*reply);
    if (row == nullptr || row->account != account_id || !row->quantity) continue;
    // 0 and -0 are flat; not-a-number is kept.
    if (*row->quantity == 0) continue;
    positions.push_back(position_from(*row, *row->quantity));
  }
  (*feed)->cancel();
  // reply still holds an error only when the loop ended without the marker.
  if (!reply) return std::unexpected(tws::TwsError{std::move(reply.error().text)});
  return positions;
}

// Logs the error's text on lines and gives none; a success is passed through unchanged.
std::optional<std::vector<model::Position>> fetch_positions_or_line(TwsApi& client, const std::string& account_id,
                                                                    const log::LineSink& lines) {
  auto positions = fetch_positions(client, account_id);
  if (positions) return std::move(*positions);
  log::write_line(lines, "[ibkr] failed to fetch positions: " + positions.error().text);
  return std::nullopt;
}

}  // namespace kestrune::ibkr
