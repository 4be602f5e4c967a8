#pragma once
// The answer to one call from the page: settled exactly once, from any thread, with the
// reply's JSON text or an error text. A Reply dropped unsettled settles itself with an
// error, so the page's promise never stays pending.
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace kestrune::shell {

class Reply {
 public:
  // The JSON text of the result, or the error text the page's promise rejects with.
  using Outcome = std::expected<std::string, std::string>;
  // Receives the outcome once; called on the thread that settles the Reply.
  using Sink = std::function<void(Outcome)>;

  // The error text of a Reply that was dropped without being settled.
  static constexpr std::string_view dropped_text = "The command ended without a reply";

  explicit Reply(Sink sink) : m_sink(std::move(sink)) {}
  Reply(Reply&& other) noexcept;
  Reply& operator=(Reply&& other) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

  // The first settling counts; later ones are ignored.
  void resolve(std::string json) { settle(std::move(json)); }
  void reject(std::string error_text) { settle(std::unexpected(std::move(error_text))); }
  void settle(Outcome outcome);

  bool settled() const { return !m_sink; }

 private:
  Sink m_sink;  // empty once settled or moved from
};

}  // namespace kestrune::shell
