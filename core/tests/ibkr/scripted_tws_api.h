#pragma once
// A TWS connection that answers from a script: each fetch hands out its replies in order,
// then the end the script names. Records what the adapter asked for.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ibkr/tws_api.h"
#include "log/line_sink.h"

namespace kestrune::ibkr::testing {

struct FetchScript {
  std::optional<std::string> refusal;  // the request fails with this text
  std::vector<tws::Reply> replies;
  tws::StreamEnd end{tws::StreamEnd::Why::Closed, "connection closed"};
};

struct ScriptedLog {
  std::mutex lock;
  std::vector<std::string> calls;
  int cancels = 0;
  std::vector<std::string> calls_copy() {
    std::lock_guard guard(lock);
    return calls;
  }
  void add(std::string call) {
    std::lock_guard guard(lock);
    calls.push_back(std::move(call));
  }
};

class ScriptedFeed final : public ReplyFeed {
 public:
  ScriptedFeed(const FetchScript& script, std::shared_ptr<ScriptedLog> log)
      : m_replies(script.replies.begin(), script.replies.end()), m_end(script.end), m_log(std::move(log)) {}
  tws::Taken next() override {
    if (m_replies.empty()) return std::unexpected(m_end);
    auto reply = std::move(m_replies.front());
    m_replies.pop_front();
    return reply;
  }
  void cancel() override {
    std::lock_guard guard(m_log->lock);
    ++m_log->cancels;
  }

 private:
  std::deque<tws::Reply> m_replies;
  tws::StreamEnd m_end;
  std::shared_ptr<ScriptedLog> m_log;
};

class ScriptedOrderUpdates final : public OrderUpdateFeed {
 public:
  std::optional<tws::Taken> try_next() override { return std::nullopt; }
};

class ScriptedPnl final : public PnlFeed {
 public:
  std::optional<tws::Pnl> next() override { return std::nullopt; }
};

struct ScriptedTwsApi final : public TwsApi {
  int version = 176;
  tws::TwsResult<std::vector<std::string>> accounts = std::vector<std::string>{"DU111"};
  std::optional<std::string> order_stream_refusal;
  std::optional<std::string> pnl_refusal;
  FetchScript summary, position_rows, open_orders;
  std::shared_ptr<ScriptedLog> log = std::make_shared<ScriptedLog>();
  std::string summary_group, summary_tags, pnl_account, pnl_model_code;
  std::atomic<std::int64_t> order_ids{1};
  std::optional<std::string> place_refusal;
  FetchScript cancel_replies;
  tws::TwsResult<std::vector<tws::SymbolSample>> symbol_samples = std::vector<tws::SymbolSample>{};
  tws::TwsResult<std::vector<tws::ContractDetails>> contracts = std::vector<tws::ContractDetails>{};

  int server_version() const override { return version; }
  tws::TwsResult<std::vector<std::string>> managed_accounts() override {
    log->add("managed_accounts");
    return accounts;
  }
  tws::TwsResult<std::unique_ptr<OrderUpdateFeed>> order_update_stream() override {
    log->add("order_update_stream");
    if (order_stream_refusal) return std::unexpected(tws::TwsError{*order_stream_refusal});
    return std::make_unique<ScriptedOrderUpdates>();
  }
  tws::TwsResult<std::unique_ptr<PnlFeed>> pnl(const std::string& account, const std::string& model_code) override {
    log->add("pnl");
    pnl_account = account;
    pnl_model_code = model_code;
    if (pnl_refusal) return std::unexpected(tws::TwsError{*pnl_refusal});
    return std::make_unique<ScriptedPnl>();
  }
  tws::TwsResult<std::unique_ptr<ReplyFeed>> account_summary(const std::string& group,
                                                             const std::string& tags) override {
    summary_group = group;
    summary_tags = tags;
    return feed("account_summary", summary);
  }
  tws::TwsResult<std::unique_ptr<ReplyFeed>> positions() override { return feed("positions", position_rows); }
  tws::TwsResult<std::unique_ptr<ReplyFeed>> all_open_orders() override { return feed("all_open_orders", open_orders); }
  tws::TwsResult<std::int64_t> next_order_id() override { return order_ids.fetch_add(1); }
  tws::TwsResult<void> place_order(std::int64_t order_id, const tws::ContractSpec&, const tws::OrderSpec&) override {
    log->add("place_order " + std::to_string(order_id));
    if (place_refusal) return std::unexpected(tws::TwsError{*place_refusal});
    return {};
  }
  tws::TwsResult<std::unique_ptr<ReplyFeed>> cancel_order(std::int64_t order_id, const std::string&) override {
    return feed("cancel_order " + std::to_string(order_id), cancel_replies);
  }
  tws::TwsResult<std::vector<tws::SymbolSample>> matching_symbols(const std::string&) override {
    log->add("matching_symbols");
    return symbol_samples;
  }
  tws::TwsResult<std::vector<tws::ContractDetails>> contract_details(const tws::ContractSpec&) override {
    log->add("contract_details");
    return contracts;
  }

 private:
  tws::TwsResult<std::unique_ptr<ReplyFeed>> feed(std::string name, const FetchScript& script) {
    log->add(std::move(name));
    if (script.refusal) return std::unexpected(tws::TwsError{*script.refusal});
    return std::make_unique<ScriptedFeed>(script, log);
  }
};

// Collects the lines a module writes. Threads may write while a test waits; read `lines`
// directly only once no writer runs.
struct CollectedLines {
  struct Guard {
    std::mutex lock;
    std::condition_variable added;
  };
  std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<Guard> guard = std::make_shared<Guard>();

  log::LineSink sink() const {
    return [lines = lines, guard = guard](std::string_view line) {
      {
        std::lock_guard hold(guard->lock);
        lines->emplace_back(line);
      }
      guard->added.notify_all();
    };
  }
  std::size_t count(std::string_view line) const {
    std::lock_guard hold(guard->lock);
    return static_cast<std::size_t>(std::ranges::count(*lines, line));
  }
  // Waits until `line` has been written at least once, or `timeout` passes.
  bool wait_for(std::string_view line, std::chrono::milliseconds timeout) const {
    std::unique_lock hold(guard->lock);
    return guard->added.wait_for(hold, timeout, [&] { return std::ranges::find(*lines, line) != lines->end(); });
  }
};

}  // namespace kestrune::ibkr::testing
