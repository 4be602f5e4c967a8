#pragma once
// The order loggers of the program's life, one for each connection, and what passes from
// one to the next. One logger writes at a time, so the file takes the versions in the order
// they came: a logger writes once every logger that joined before it has left, and stops
// writing as soon as a later one joins; what it could not write goes to that later one,
// which writes it before its own. The window's close ends every logger that has joined,
// also one whose connection has already ended or is not stored yet, sets one deadline for
// them all and waits for every one still running. What none of them writes is named once,
// in the line "[order-logger] kept rows not written at shutdown: N": by the logger that
// leaves it, or by the close for a logger that has not named its own in time, and for the
// versions sent to a logger that no longer took them.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "app/order_log_backlog.h"
#include "app/unwritten_rows.h"

namespace kestrune::app {

class OrderLogRelay {
 public:
  using Clock = std::chrono::steady_clock;
  // A logger's place: a later logger has a higher one.
  using Ticket = std::uint64_t;

  // Tells a logger to end once it has handled what it was sent before.
  using End = std::function<void()>;

  // A new logger, later than every logger before it, which `end` ends when the window
  // closes; at once when the window is closing already. `unwritten` counts the rows it was
  // sent and has not written or named.
  [[nodiscard]] Ticket join(End end = {},
                            std::shared_ptr<UnwrittenRows> unwritten = std::make_shared<UnwrittenRows>());

  // The count logger `ticket` joined with.
  [[nodiscard]] std::shared_ptr<UnwrittenRows> unwritten_rows(Ticket ticket) const;

  // Whether logger `ticket` must write no more: a later logger has joined, or the window's
  // close has passed its deadline.
  [[nodiscard]] bool must_stop(Ticket ticket) const;

  // Waits until every logger that joined before `ticket` has left, then hands over what they
  // left unwritten, oldest first, counted as its own. Once the deadline has passed it waits
  // no longer and takes nothing.
  [[nodiscard]] OrderLogBacklog wait_for_turn(Ticket ticket);

  // Waits until `until`, or less once logger `ticket` must stop.
  void wait(Ticket ticket, Clock::time_point until);

  // Logger `ticket` ends with `backlog` unwritten. A later logger takes it over; when none
  // runs, it is lost and named, unless the window's close has named this logger's rows
  // already. The line is written before this returns, so a close that finds the logger
  // named finds its line written.
  void hand_over(Ticket ticket, OrderLogBacklog backlog);

  // Logger `ticket` has ended: it writes nothing more, not even a line.
  void leave(Ticket ticket);

  // `rows` versions were sent to a logger that no longer took them: one that had ended, or
  // that the window's close had told to end before a connect stored its sender. The close
  // names them with the rest; once it has, they are named at once.
  void turn_away(std::size_t rows);

  // Logger `ticket` takes none of the `rows` versions it was sent and holds (its file
  // refused the setup): they are named like versions turned away at the sender, unless the
  // close has named them with the logger's own.
  void turn_away(Ticket ticket, std::size_t rows);

  // The window is closing: every logger still running is told to end, and stops writing at
  // `deadline`, or at an earlier one set before.
  void close_by(Clock::time_point deadline);

  // True once no logger runs; false when `until` came first.
  [[nodiscard]] bool wait_for_all(Clock::time_point until);

  // Names what is left unwritten, in one line: the rows left for a later logger that none
  // took over, which are dropped, the rows of every logger still running that has not
  // named its own, which names nothing more and is sent nothing more, and the versions
  // turned away so far. No line when there are none.
  void name_unwritten();

 private:
  bool must_stop_locked(Ticket ticket) const;
  void turn_away_locked(std::size_t rows);
  bool past_deadline() const { return Clock::now() >= m_deadline; }
  bool closing() const { return m_deadline != Clock::time_point::max(); }
  // Waits for a change, or until `until` or the deadline, whichever comes first.
  void wait_for_change(std::unique_lock<std::mutex>& lock, Clock::time_point until);
  // Writes the line naming `rows` lost ones, when there are any.
  static void name_lost(std::size_t rows);

  struct Logger {
    End end;
    std::shared_ptr<UnwrittenRows> unwritten;
    // Its unwritten rows were named, by itself or by the close.
    bool named = false;
  };

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  Ticket m_next = 0;
  // Every logger that joined and has not left.
  std::map<Ticket, Logger> m_running;
  // Left by loggers that ended while a later one ran, for the next to take over.
  OrderLogBacklog m_left;
  // Versions turned away since the close last named what was left unwritten.
  std::size_t m_turned_away = 0;
  // The close has named what was left unwritten.
  bool m_named = false;
  Clock::time_point m_deadline = Clock::time_point::max();
};

}  // namespace kestrune::app
