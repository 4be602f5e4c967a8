#pragma once
// What a position's fills added up to at each point once they are no longer kept one by one,
// as far as a late report can still read them: the least and the most total from any point
// on. A poll's reply may come long after its request, and holds only the fills seen before
// it asked; it reads the totals that stood from then on, not every total of the session.
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

namespace kestrune::closing {

class SummedTotals {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  struct Extremes {
    double least;
    double most;
  };

  // The total at `point` (the number of fills before it), which stood until a fill seen at
  // `ended_at`. Points come in order.
  void add(std::size_t point, double total, TimePoint ended_at);

  // The least and the most total at `point` or later that still stood at `since` or later;
  // none when no summed total did.
  std::optional<Extremes> from(std::size_t point, TimePoint since) const;

  // What is kept one by one.
  std::size_t kept() const { return m_least.totals.size() + m_most.totals.size(); }

 private:
  struct Total {
    std::size_t point;
    double value;
    TimePoint ended_at;
  };
  // Each is the least (the most) of the totals from there on; the last total added is in both.
  // So they stay short for a position that goes up and down, and are bounded for one that
  // only grows: the oldest let go join one figure that every earlier reading takes in whole.
  struct Suffix {
    std::deque<Total> totals;
    std::optional<Total> let_go;
  };
  static constexpr std::size_t kept_per_side = 256;

  static void add_to(Suffix& suffix, const Total& total, bool keeps_least);
  static std::optional<double> read(const Suffix& suffix, std::size_t point, TimePoint since, bool least);

  Suffix m_least;
  Suffix m_most;
};

}  // namespace kestrune::closing
