// tws_order_frames --server-version V --data FILE
// Places one limit order and cancels it with our TWS client against an in-process fake TWS
// at server version V, then prints the two frames the fake received as JSON:
// {"place": [fields…], "cancel": [fields…]}. The cross-check compares them with the frames
// of an independent client for the same order.
#include <charconv>
#include <exception>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string_view>

#include "fake_tws/fake_tws.h"
#include "tws/tws_client.h"

int main(int argc, char** argv) {
  using namespace kestrune;
  if (argc != 5 || std::string_view(argv[1]) != "--server-version" || std::string_view(argv[3]) != "--data") {
    std::cerr << "usage: tws_order_frames --server-version V --data FILE\n";
    return 2;
  }
  fake_tws::FakeTwsOptions options;
  const std::string_view version_text = argv[2];
  std::from_chars(version_text.data(), version_text.data() + version_text.size(), options.server_version);
  try {
    options.data = fake_tws::read_fake_data_file(argv[4]);
  } catch (const std::exception& error) {
    std::cerr << "tws_order_frames: " << error.what() << '\n';
    return 2;
  }
  fake_tws::FakeTws fake(options);
  auto client = tws::TwsClient::connect(fake.address(), 2001);
  if (!client) {
    std::cerr << "tws_order_frames: " << client.error().text << '\n';
    return 1;
  }
  const auto order_id = (*client)->next_order_id();
  if (!order_id) {
    std::cerr << "tws_order_frames: " << order_id.error().text << '\n';
    return 1;
  }
  tws::ContractSpec contract;
  contract.symbol = "AAPL";
  tws::OrderSpec order;
  order.action = "BUY";
  order.total_quantity = 10;
  order.order_type = "LMT";
  order.limit_price = 150.5;
  order.tif = "DAY";
  order.account = "DU111111";
  if (auto placed = (*client)->place_order(*order_id, contract, order); !placed) {
    std::cerr << "tws_order_frames: " << placed.error().text << '\n';
    return 1;
  }
  auto cancel = (*client)->cancel_order(*order_id, "");
  if (!cancel) {
    std::cerr << "tws_order_frames: " << cancel.error().text << '\n';
    return 1;
  }
  if (const auto reply = cancel->next(); !reply) {
    std::cerr << "tws_order_frames: the cancel got no reply: " << reply.error().text << '\n';
    return 1;
  }
  const auto place_frames = fake.received_with_id("3");
  const auto cancel_frames = fake.received_with_id("4");
  if (place_frames.size() != 1 || cancel_frames.size() != 1) {
    std::cerr << "tws_order_frames: expected one place and one cancel frame\n";
    return 1;
  }
  std::cout << nlohmann::json{{"place", place_frames[0]}, {"cancel", cancel_frames[0]}}.dump() << '\n';
  return 0;
}
