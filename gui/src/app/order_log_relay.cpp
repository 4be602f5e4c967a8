/*
 * Keeps every running logger in a map ordered by ticket under one mutex, with one condition
 * variable woken on each join, leave and close. A logger's turn comes when its ticket is the
 * smallest in the map, and it must stop once any larger ticket exists. Rows of a logger that ends
 * while a later one runs are pooled in m_left for that one; without a successor, or at the close,
 * they are counted into a stderr line, and the named flags keep any logger's rows from being
 * counted twice.
 */
#include "app/order_log_relay.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "log/stderr_line.h"

namespace kestrune::app {

OrderLogRelay::Ticket OrderLogRelay::join(End end, std::shared_ptr<UnwrittenRows> unwritten) {
  std::unique_lock lock(m_mutex);
  // Tickets rise with each join, so map order is join order and a new logger is always the latest.
  const Ticket ticket = m_next++;
  const bool end_now = closing();
  m_running.emplace(ticket, Logger{end, std::move(unwritten)});
  // An earlier logger waiting to write again stops at once.
  m_changed.notify_all();
  lock.unlock();
  // A logger joining after the close began is ended at once, after unlocking.
  if (end_now && end) end();
  return ticket;
}

std::shared_ptr<UnwrittenRows> OrderLogRelay::unwritten_rows(Ticket ticket) const {
  std::lock_guard lock(m_mutex);
  return m_running.at(ticket).unwritten;
}

bool OrderLogRelay::must_stop(Ticket ticket) const {
  std::lock_guard lock(m_mutex);
  return must_stop_locked(ticket);
}

bool OrderLogRelay::must_stop_locked(Ticket ticket) const {
  // A later logger is any higher ticket still in the map: with 3 and 5 running, logger 3 must stop
  // and logger 5 need not.
  return past_deadline() || m_running.upper_bound(ticket) != m_running.end();
}

void OrderLogRelay::wait_for_change(std::unique_lock<std::mutex>& lock, Clock::time_point until) {
  const Clock::time_point limit = std::min(until, m_deadline);
  // Neither a time limit nor a deadline is set, so the wait is untimed.
  if (limit == Clock::time_point::max()) {
    m_changed.wait(lock);
  } else {
    m_changed.wait_until(lock, limit);
  }
}

OrderLogBacklog OrderLogRelay::wait_for_turn(Ticket ticket) {
  std::unique_lock lock(m_mutex);
  // With 2 and 4 running, logger 4 waits here until 2 leaves.
  while (m_running.begin()->first < ticket) {
    // Past the deadline, m_left stays in place for name_unwritten to count.
    if (past_deadline()) return {};
    wait_for_change(lock, Clock::time_point::max());
  }
  // Rows the close has named already, with the logger that left them, if it came first.
  (void)m_running.at(ticket).unwritten->add(m_left.rows.size());
  return std::exchange(m_left, {});
}

void OrderLogRelay::wait(Ticket ticket, Clock::time_point until) {
  std::unique_lock lock(m_mutex);
  while (!must_stop_locked(ticket) && Clock::now() < until) wait_for_change(lock, until);
}

void OrderLogRelay::hand_over(Ticket ticket, OrderLogBacklog backlog) {
  std::lock_guard lock(m_mutex);
  Logger& logger = m_running.at(ticket);
  // With no later logger to take them, the rows are named here at most once and are not moved into
  // m_left.
  if (m_running.upper_bound(ticket) == m_running.end()) {
    if (!std::exchange(logger.named, true)) name_lost(backlog.rows.size());
    return;
  }
  // Settled from this logger's count, so the close does not name them both as its own and in
  // m_left.
  logger.unwritten->settle(backlog.rows.size());
  // Appended after rows left by earlier loggers, so the pool stays oldest first.
  m_left.rows.insert(m_left.rows.end(), std::make_move_iterator(backlog.rows.begin()),
                     std::make_move_iterator(backlog.rows.end()));
  // The line still standing is the earlier logger's.
  if (m_left.failing == OrderLogFailure::none) m_left.failing = backlog.failing;
}

void OrderLogRelay::leave(Ticket ticket) {
  std::lock_guard lock(m_mutex);
  m_running.erase(ticket);
  // Wakes loggers in wait_for_turn and the close in wait_for_all to recheck the map.
  m_changed.notify_all();
}

void OrderLogRelay::turn_away(std::size_t rows) {
  std::lock_guard lock(m_mutex);
  turn_away_locked(rows);
}

void OrderLogRelay::turn_away(Ticket ticket, std::size_t rows) {
  std::lock_guard lock(m_mutex);
  Logger& logger = m_running.at(ticket);
  // Settled under the lock, so the close counts them either as the logger's or as turned away.
  logger.unwritten->settle(rows);
  if (!logger.named) turn_away_locked(rows);
}

void OrderLogRelay::turn_away_locked(std::size_t rows) {
  // Once the close has named, nothing else will sum these, so the line is written at once.
  if (m_named) {
    name_lost(rows);
  } else {
    m_turned_away += rows;
  }
}

void OrderLogRelay::close_by(Clock::time_point deadline) {
  std::vector<End> ends;
  {
    std::lock_guard lock(m_mutex);
    // min keeps the earliest deadline when the close is called more than once.
    m_deadline = std::min(m_deadline, deadline);
    m_changed.notify_all();
    for (const auto& [ticket, logger] : m_running) {
      if (logger.end) ends.push_back(logger.end);
    }
  }
  // Outside the lock: an end reaches into the logger's channel.
  for (const End& end : ends) end();
}

bool OrderLogRelay::wait_for_all(Clock::time_point until) {
  std::unique_lock lock(m_mutex);
  while (!m_running.empty() && Clock::now() < until) m_changed.wait_until(lock, until);
  // Reports emptiness rather than timeout, so a last leave that races the time limit still counts
  // as done.
  return m_running.empty();
}

void OrderLogRelay::name_unwritten() {
  std::lock_guard lock(m_mutex);
  // Both pools are emptied as they are counted, so a second call names only what came since.
  std::size_t unwritten = std::exchange(m_left, {}).rows.size() + std::exchange(m_turned_away, 0);
  for (auto& [ticket, logger] : m_running) {
    // The flag skips a logger whose hand_over already wrote its line.
    if (!std::exchange(logger.named, true)) unwritten += logger.unwritten->name();
  }
  m_named = true;
  name_lost(unwritten);
}

void OrderLogRelay::name_lost(std::size_t rows) {
  if (rows > 0) log::write_stderr_line("[order-logger] kept rows not written at shutdown: " + std::to_string(rows));
}

}  // namespace kestrune::app
