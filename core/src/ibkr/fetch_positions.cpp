#include "ibkr/fetch_positions.h"

#include <cmath>
#include <variant>

namespace kestrune::ibkr {
namespace {

model::Position position_from(const tws::Position& row, double quantity) {
  const std::string con_id = std::to_string(row.con_id);
  model::Position position;
  position.uid = row.account + "-" + con_id;
  position.account_id = row.account;
  position.symbol = row.symbol;
  position.position_key = model::PositionKey{.instrument_id = con_id, .position_code = row.symbol};
  position.quantity = quantity;
  if (row.average_cost) {
    position.cost = std::abs(quantity) * *row.average_cost;
    position.cost_basis = row.average_cost;
  }
  return position;
}

}  // namespace

std::vector<model::Position> fetch_positions(TwsApi& client, const std::string& account_id,
                                             const log::LineSink& lines) {
  auto feed = client.positions();
  if (!feed) {
    log::write_line(lines, "[ibkr] failed to fetch positions: " + feed.error().text);
    return {};
  }
  std::vector<model::Position> positions;
  while (true) {
    auto reply = (*feed)->next();
    if (!reply || std::holds_alternative<tws::PositionEnd>(*reply)) break;
    const auto* row = std::get_if<tws::Position>(&*reply);
    if (row == nullptr || row->account != account_id || !row->quantity) continue;
    // 0 and -0 are flat; not-a-number is kept.
    if (*row->quantity == 0) continue;
    positions.push_back(position_from(*row, *row->quantity));
  }
  (*feed)->cancel();
  return positions;
}

}  // namespace kestrune::ibkr
