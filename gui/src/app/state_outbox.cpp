#include "app/state_outbox.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <limits>
#include <numeric>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/app_handle.h"
#include "app/event_payloads.h"
#include "app/native_events.h"

namespace kestrune::app {
namespace {

// The key the page keeps an order under: its chain id, else its order id; none without
// either, and such an order the page does not keep.
std::optional<std::string_view> page_order_key(const model::Order& order) {
  if (order.order_chain_id && !order.order_chain_id->empty()) return *order.order_chain_id;
  if (order.order_id && !order.order_id->empty()) return *order.order_id;
  return std::nullopt;
}

// Puts ahead of `orders` those of `replaced` whose key `orders` lacks, in their order; the
// first-seen order then gives every one its place.
void carry_orders(std::vector<model::Order>& orders, std::vector<model::Order> replaced) {
  std::unordered_set<std::string_view> own;
  for (const auto& order : orders) {
    if (const auto key = page_order_key(order)) own.insert(*key);
  }
  std::vector<model::Order> carried;
  for (auto& order : replaced) {
    const auto key = page_order_key(order);
    if (key && !own.contains(*key)) carried.push_back(std::move(order));
  }
  if (carried.empty()) return;
  carried.insert(carried.end(), std::make_move_iterator(orders.begin()), std::make_move_iterator(orders.end()));
  orders = std::move(carried);
}

std::string state_update_text(const StateUpdatePayload& payload) {
  // The state changes little from one to the next: room for the last text and an eighth
  // more lets the writer fill one buffer instead of growing it a dozen times.
  static std::atomic<std::size_t> last_size{0};
  std::string text;
  text.reserve(last_size.load(std::memory_order_relaxed) / 8 * 9);
  text::JsonWriter writer(text);
  write_json(writer, payload);
  last_size.store(text.size(), std::memory_order_relaxed);
  return text;
}

}  // namespace

struct StateOutbox::Waiting {
  explicit Waiting(std::optional<std::string> run_account)
      : slot(std::string(state_update_event) + " " + std::to_string(next_run.fetch_add(1))),
        account(std::move(run_account)) {}

  // Gives the text if `sent_as` is still the state that waits: a replaced state's turn in
  // the queue gives nothing, its orders having gone on with the newer one.
  std::optional<std::string> take(std::uint64_t sent_as) {
    const std::scoped_lock lock(mutex);
    if (sent_as != ticket || !text) return std::nullopt;
    orders.clear();
    orders.shrink_to_fit();
    return std::exchange(text, std::nullopt);
  }

  static inline std::atomic<std::uint64_t> next_run{1};
  // The shell's slot: runs of every outbox differ.
  const std::string slot;
  // The run's account; a state of another begins a new run.
  const std::optional<std::string> account;

  std::mutex mutex;
  std::uint64_t ticket = 0;
  // The state that waits, and the orders it carries; none once the page took it.
  std::optional<std::string> text;
  std::vector<model::Order> orders;
};

void StateOutbox::put_in_first_seen_order(std::vector<model::Order>& orders) {
  // Orders without a key, which the page does not keep, go last.
  constexpr auto no_place = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> places;
  places.reserve(orders.size());
  for (const auto& order : orders) {
    const auto key = page_order_key(order);
    if (!key) {
      places.push_back(no_place);
      continue;
    }
    auto seen = m_first_seen.find(*key);
    if (seen == m_first_seen.end()) seen = m_first_seen.emplace(std::string(*key), m_first_seen.size()).first;
    places.push_back(seen->second);
  }
  if (std::ranges::is_sorted(places)) return;
  std::vector<std::size_t> by_place(orders.size());
  std::iota(by_place.begin(), by_place.end(), std::size_t{0});
  std::ranges::stable_sort(by_place, {}, [&](std::size_t index) { return places[index]; });
  std::vector<model::Order> sorted;
  sorted.reserve(orders.size());
  for (const auto index : by_place) sorted.push_back(std::move(orders[index]));
  orders = std::move(sorted);
}

void StateOutbox::send_state(AppHandle& app, state::AppState state) {
  const std::scoped_lock sending(m_sending);
  auto account = state.current_account_id();
  if (!m_run || m_run->account != account) {
    m_run = std::make_shared<Waiting>(std::move(account));
    m_first_seen.clear();
  }
  const auto run = m_run;
  {
    // A state the page takes meanwhile reaches it whole; its orders come again with this
    // one, which changes nothing there.
    const std::scoped_lock lock(run->mutex);
    if (run->text) carry_orders(state.orders, std::exchange(run->orders, {}));
  }
  put_in_first_seen_order(state.orders);
  StateUpdatePayload payload{std::move(state)};
  std::string text = state_update_text(payload);
  std::uint64_t ticket = 0;
  {
    const std::scoped_lock lock(run->mutex);
    ticket = ++run->ticket;
    run->text = std::move(text);
    run->orders = std::move(payload.state.orders);
  }
  app.emit_latest(std::string(state_update_event), run->slot, [run, ticket] { return run->take(ticket); });
}

void StateOutbox::send_run_end(AppHandle& app, std::string event, std::string payload_json) {
  const std::scoped_lock sending(m_sending);
  m_run.reset();
  m_first_seen.clear();
  app.emit(std::move(event), std::move(payload_json));
}

}  // namespace kestrune::app
