/*
 * Checks the decoding of LADDER and TIME_AND_SALE bodies and the events they give. Books, levels,
 * market-maker entries and prints may each come as an object with named members or as a positional
 * array, and both forms must read to the same values. One bad part anywhere turns the whole
 * message into message::Unknown. The last test shows which parts become DepthUpdate and Trade
 * events.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "push_fixtures.h"

namespace kestrune::dxtrade::push {
namespace {

using nlohmann::json;
using testing::decode;
using testing::event_lines;
using Lines = std::vector<std::string>;

// The first book uses the object form and carries an extra member, which is skipped. Its second
// bid [101,7] and the ask [102,50,[["EDGX",50]]] use the array form of price, size and exchanges.
// An exchange without a size reads as size 0. The second book, given only as a symbol pair, has no
// levels.
TEST(DepthMessages, LadderBooksAsReadInBothForms) {
  const WsMessage ladder = decode("LADDER", R"([
      {"orderBookSymbol":{"symbol":"AAPL","modelFilter":"ORDER","extra":1},
       "bids":[{"price":101.5,"size":300,"marketMakerTOs":[{"exchangeCode":"NSDQ","size":200},{"exchangeCode":"ARCA"}]},
               [101,7]],
       "asks":[[102,50,[["EDGX",50]]]]},
      [["AAPL","COMPOSITE_REGIONAL"]]])");
  const message::Ladder expected{{
      {{"AAPL", "ORDER"}, {{101.5, 300, {{"NSDQ", 200}, {"ARCA", 0}}}, {101.0, 7, {}}}, {{102.0, 50, {{"EDGX", 50}}}}},
      {{"AAPL", "COMPOSITE_REGIONAL"}, {}, {}},
  }};
  EXPECT_EQ(ladder, WsMessage(expected));
  // An empty list gives an empty Ladder, not Unknown.
  EXPECT_EQ(decode("LADDER", "[]"), WsMessage(message::Ladder{}));
}

TEST(DepthMessages, PrintsAsReadInBothForms) {
  // The print [2,null,10.5,0.5] shows the positional order: time, exchange, price, size, type. A
  // null exchange and a missing type are both left unset, and ["BBB"] is a symbol with no prints.
  const WsMessage sales = decode("TIME_AND_SALE", R"([
      {"symbol":"AAA","list":[{"time":1,"exchangeCode":"Q","price":10,"size":100,"type":"REG"},[2,null,10.5,0.5]]},
      ["BBB"],
      {"symbol":"CCC","list":[]}])");
  const message::TimeAndSale expected{{
      {"AAA", {{1, "Q", 10.0, 100.0, "REG"}, {2, std::nullopt, 10.5, 0.5, std::nullopt}}},
      {"BBB", {}},
      {"CCC", {}},
  }};
  EXPECT_EQ(sales, WsMessage(expected));
}

// Any failure in any book, level, exchange, symbol or print loses the whole message.
TEST(DepthMessages, OneBadPartMakesTheMessageUnknown) {
  const std::string book = R"({"orderBookSymbol":{"symbol":"A","modelFilter":"ORDER"}})";
  // Required parts include a book symbol whose symbol and modelFilter are both strings, an integer
  // size with a numeric price, and an exchangeCode per market maker. A null size in the exchange
  // array form also fails. Each print needs a symbol, an integer time, a price and a size, and a
  // string exchange if one is present. Array forms of the wrong length fail too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"LADDER", "{}"},
      {"LADDER", "null"},
      {"LADDER", "[" + book + R"(,{"bids":[]}])"},
      {"LADDER", R"([{"orderBookSymbol":{"symbol":"A"}}])"},
      {"LADDER", R"([{"orderBookSymbol":["A"]}])"},
      {"LADDER", R"([{"orderBookSymbol":["A","ORDER","X"]}])"},
      {"LADDER", R"([{"orderBookSymbol":{"symbol":"A","modelFilter":null}}])"},
      {"LADDER", R"([{"orderBookSymbol":"A"}])"},
      {"LADDER", R"([{"orderBookSymbol":["A","ORDER"],"bids":null}])"},
      {"LADDER", R"([{"orderBookSymbol":["A","ORDER"],"bids":[{"price":1,"size":1.5}]}])"},
      {"LADDER", R"([{"orderBookSymbol":["A","ORDER"],"asks":[{"price":1}]}])"},
      {"LADDER", R"([{"orderBookSymbol":["A","ORDER"],"asks":[[1]]}])"},
      {"LADDER", R"([{"orderBookSymbol":["A","ORDER"],"asks":[{"price":"1","size":1}]}])"},
      {"LADDER", R"([{"orderBookSymbol":["A","ORDER"],"asks":[{"price":1,"size":1,"marketMakerTOs":[{"size":1}]}]}])"},
      {"LADDER", R"([{"orderBookSymbol":["A","ORDER"],"asks":[[1,1,[["X",null]]]]}])"},
      {"LADDER", R"([[]])"},
      {"TIME_AND_SALE", "{}"},
      {"TIME_AND_SALE", R"([{"list":[]}])"},
      {"TIME_AND_SALE", R"([{"symbol":"A","list":null}])"},
      {"TIME_AND_SALE", R"([{"symbol":"A","list":[{"time":1,"size":1}]}])"},
      {"TIME_AND_SALE", R"([{"symbol":"A","list":[{"time":1,"price":1}]}])"},
      {"TIME_AND_SALE", R"([{"symbol":"A","list":[{"time":1.5,"price":1,"size":1}]}])"},
      {"TIME_AND_SALE", R"([{"symbol":"A","list":[[1,"Q",1]]}])"},
      {"TIME_AND_SALE", R"([{"symbol":"A","list":[[1,"Q",1,1,"T","surplus"]]}])"},
      {"TIME_AND_SALE", R"([{"symbol":"A","list":[{"time":1,"price":1,"size":1,"exchangeCode":5}]}])"},
  };
  for (const auto& [type, body] : cases) {
    // Each expected Unknown keeps the type and the body exactly as parsed.
    EXPECT_EQ(decode(type, body), WsMessage(message::Unknown{type, json::parse(body)})) << type << " " << body;
  }
}

TEST(DepthMessages, OnlyOrderBooksAndEveryPrintBecomeEvents) {
  // Only books whose modelFilter is exactly "ORDER" become DepthUpdate events. COMPOSITE_REGIONAL
  // and lower-case "order" give nothing, so three books yield one event.
  EXPECT_EQ(event_lines(decode("LADDER", R"([
      {"orderBookSymbol":["AAPL","ORDER"],"bids":[[101.5,300,[["NSDQ",200]]]]},
      {"orderBookSymbol":["AAPL","COMPOSITE_REGIONAL"],"bids":[[99,1]]},
      {"orderBookSymbol":["MSFT","order"],"asks":[[1,1]]}])")),
            Lines{R"(DepthUpdate { symbol: "AAPL", bids: [(101.5, 300, [("NSDQ", 200)])], asks: [] })"});

  // Every print becomes its own Trade, in order, carrying its book's symbol. A null exchange
  // prints as "", and the print's type does not appear in the event.
  EXPECT_EQ(event_lines(decode("TIME_AND_SALE", R"([
      {"symbol":"AAA","list":[[1,"Q",10,100],[2,null,10.5,0.5,"ODD"]]},
      {"symbol":"BBB","list":[[3,"P",1,1]]}])")),
            (Lines{R"(Trade { symbol: "AAA", time_ms: 1, price: 10.0, size: 100.0, exchange: "Q" })",
                   R"(Trade { symbol: "AAA", time_ms: 2, price: 10.5, size: 0.5, exchange: "" })",
                   R"(Trade { symbol: "BBB", time_ms: 3, price: 1.0, size: 1.0, exchange: "P" })"}));
}

}  // namespace
}  // namespace kestrune::dxtrade::push
