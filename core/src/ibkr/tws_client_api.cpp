#include "ibkr/tws_client_api.h"

#include <chrono>
#include <utility>

#include "tws/tws_client.h"

namespace kestrune::ibkr {
namespace {

class RequestFeed final : public ReplyFeed {
 public:
  explicit RequestFeed(tws::RequestStream stream) : m_stream(std::move(stream)) {}
  tws::Taken next() override { return m_stream.next(); }
  void cancel() override { m_stream.cancel(); }

 private:
  tws::RequestStream m_stream;
};

// A cancel's replies within one overall limit: TWS may keep answering with notices and
// statuses that do not confirm it.
class CancelReplies final : public ReplyFeed {
 public:
  CancelReplies(tws::RequestStream stream, std::chrono::milliseconds limit)
      : m_stream(std::move(stream)), m_deadline(std::chrono::steady_clock::now() + limit) {}
  tws::Taken next() override { return m_stream.next_before(m_deadline); }
  void cancel() override { m_stream.cancel(); }

 private:
  tws::RequestStream m_stream;
  std::chrono::steady_clock::time_point m_deadline;
};

class ClientOrderUpdates final : public OrderUpdateFeed {
 public:
  explicit ClientOrderUpdates(tws::OrderUpdates updates) : m_updates(std::move(updates)) {}
  std::optional<tws::Taken> try_next() override { return m_updates.try_next(); }

 private:
  tws::OrderUpdates m_updates;
};

class ClientPnl final : public PnlFeed {
 public:
  explicit ClientPnl(tws::PnlSubscription subscription) : m_subscription(std::move(subscription)) {}
  std::optional<tws::Pnl> next() override { return m_subscription.next(); }

 private:
  tws::PnlSubscription m_subscription;
};

tws::TwsResult<std::unique_ptr<ReplyFeed>> as_feed(tws::TwsResult<tws::RequestStream> stream) {
  if (!stream) return std::unexpected(stream.error());
  return std::make_unique<RequestFeed>(std::move(*stream));
}

class ClientApi final : public TwsApi {
 public:
  ClientApi(std::unique_ptr<tws::TwsClient> client, std::chrono::milliseconds cancel_limit)
      : m_client(std::move(client)), m_cancel_limit(cancel_limit) {}

  int server_version() const override { return m_client->server_version(); }
  tws::TwsResult<std::vector<std::string>> managed_accounts() override { return m_client->managed_accounts(); }
  tws::TwsResult<std::unique_ptr<OrderUpdateFeed>> order_update_stream() override {
    auto updates = m_client->order_update_stream();
    if (!updates) return std::unexpected(updates.error());
    return std::make_unique<ClientOrderUpdates>(std::move(*updates));
  }
  tws::TwsResult<std::unique_ptr<PnlFeed>> pnl(const std::string& account, const std::string& model_code) override {
    auto subscription = m_client->pnl(account, model_code);
    if (!subscription) return std::unexpected(subscription.error());
    return std::make_unique<ClientPnl>(std::move(*subscription));
  }
  tws::TwsResult<std::unique_ptr<ReplyFeed>> account_summary(const std::string& group,
                                                             const std::string& tags) override {
    return as_feed(m_client->account_summary(group, tags));
  }
  tws::TwsResult<std::unique_ptr<ReplyFeed>> positions() override { return as_feed(m_client->positions()); }
  tws::TwsResult<std::unique_ptr<ReplyFeed>> all_open_orders() override { return as_feed(m_client->all_open_orders()); }

  tws::TwsResult<std::int64_t> next_order_id() override { return m_client->next_order_id(); }
  tws::TwsResult<void> place_order(std::int64_t order_id, const tws::ContractSpec& contract,
                                   const tws::OrderSpec& order) override {
    return m_client->place_order(order_id, contract, order);
  }
  tws::TwsResult<std::unique_ptr<ReplyFeed>> cancel_order(std::int64_t order_id,
                                                          const std::string& manual_cancel_time) override {
    auto stream = m_client->cancel_order(order_id, manual_cancel_time);
    if (!stream) return std::unexpected(stream.error());
    return std::make_unique<CancelReplies>(std::move(*stream), m_cancel_limit);
  }
  tws::TwsResult<std::vector<tws::SymbolSample>> matching_symbols(const std::string& pattern) override {
    return m_client->matching_symbols(pattern);
  }
  tws::TwsResult<std::vector<tws::ContractDetails>> contract_details(const tws::ContractSpec& contract) override {
    return m_client->contract_details(contract);
  }

 private:
  std::unique_ptr<tws::TwsClient> m_client;
  std::chrono::milliseconds m_cancel_limit;
};

}  // namespace

tws::TwsResult<std::shared_ptr<TwsApi>> connect_tws_client(std::string_view address, std::int32_t client_id,
                                                           const tws::Settings& settings) {
  auto client = tws::TwsClient::connect(address, client_id, settings);
  if (!client) return std::unexpected(client.error());
  return std::make_shared<ClientApi>(std::move(*client), settings.cancel_timeout);
}

}  // namespace kestrune::ibkr
