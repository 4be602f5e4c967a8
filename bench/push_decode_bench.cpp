// Throughput of push decoding: text frames as the server sends them (live quotes and trades
// batched several to a frame, order-book ladders, time and sales, locate quotes, order lists
// with legs, position lists) through frame splitting, envelope and body reading and the
// conversion to broker events.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dxtrade/push/length_prefixed.h"
#include "dxtrade/push/ws_events.h"
#include "dxtrade/push/ws_frame.h"

namespace {

using namespace kestrune::dxtrade::push;

// Frames here are ASCII, so the UTF-16 length is the byte length.
std::string atmo(const std::string& message) { return std::to_string(message.size()) + "|" + message; }

// Eight QUOTE messages, each with its own length prefix, joined into one frame for i from first to
// first + 7. The fraction is 10 + i % 80, so it always has two digits: for i = 45 the price is
// "155.55", the ask appends "1" to give 155.551, and the mark price appends "05" to give 155.5505.
// The date is the digits 17413836 followed by 10000 + i, so i = 5 gives 1741383610005.
std::string quote_frame(int first) {
  std::string frame;
  for (int i = first; i < first + 8; ++i) {
    const std::string price = std::to_string(150 + i % 40) + "." + std::to_string(10 + i % 80);
    frame += atmo(R"({"type":"QUOTE","accountId":null,"body":[{"symbol":"SYM)" + std::to_string(i % 300) +
                  R"(","bid":)" + price + R"(,"ask":)" + price + R"(1,"markPrice":)" + price + R"(05,"date":17413836)" +
                  std::to_string(10000 + i) + "}]}");
  }
  return frame;
}

// One working order with two legs on the same symbol, one opening and one closing, plus an
// instruments map keyed by that symbol; the id and the code both come from 100000 + i.
std::string order_json(int i) {
  const std::string id = std::to_string(100000 + i);
  const std::string symbol = "SYM" + std::to_string(i % 300);
  return R"({"account":"ACC-1","orderId":)" + id + R"(,"orderCode":"OC)" + id +
         R"(","version":3,"type":"LIMIT","status":"WORKING","finalStatus":false,"timeInForce":"DAY",)"
         R"("legs":[{"instrument":")" +
         symbol +
         R"(","positionEffect":"OPENING","price":150.25,"legRatio":1,)"
         R"("quantity":100,"filledQuantity":0,"remainingQuantity":100,"averagePrice":0},)"
         R"({"instrument":")" +
         symbol +
         R"(","positionEffect":"CLOSING","price":151.5,"legRatio":1,)"
         R"("quantity":100,"filledQuantity":0,"remainingQuantity":100,"averagePrice":0}],)"
         R"("quantity":-200,"limitPrice":150.25,"filledQuantity":0,"remainingQuantity":200,)"
         R"("instruments":{")" +
         symbol + R"(":{"id":)" + std::to_string(i) +
         R"(}},"createdTime":1741383600123,)"
         R"("modifiedTime":1741383700456})";
}

// Ten two-leg orders in one ORDERS message, so a single frame carries twenty legs.
std::string orders_frame() {
  std::string body = "[";
  for (int i = 0; i < 10; ++i) body += (i ? "," : "") + order_json(i);
  return atmo(R"({"type":"ORDERS","accountId":"ACC-1","body":)" + body + "]}");
}

// Twenty positions in one POSITIONS message, with takeProfit and stopLoss written as JSON null in
// every entry.
std::string positions_frame() {
  std::string body = "[";
  for (int i = 0; i < 20; ++i) {
    body += (i ? "," : "") + std::string(R"({"uid":"P)") + std::to_string(i) +
            R"(","accountId":"ACC-1","positionKey":{"instrumentId":")" + std::to_string(i) + R"(","positionCode":"PC)" +
            std::to_string(i) +
            R"("},"quantity":300,"cost":45075.5,"costBasis":150.25,"openCost":45075.5,"marginRate":0.25,)"
            R"("time":1741383600123,"modifiedTime":1741383700456,"userLogin":"trader","takeProfit":null,)"
            R"("stopLoss":null})";
  }
  return atmo(R"({"type":"POSITIONS","accountId":"ACC-1","body":)" + body + "]}");
}

// Four TRADE messages per frame, for i from first to first + 3. The last price runs from 150.10 to
// 150.89 by i % 80, and the time is built from the same digits as the quote date.
std::string trade_frame(int first) {
  std::string frame;
  for (int i = first; i < first + 4; ++i) {
    frame += atmo(R"({"type":"TRADE","accountId":null,"body":[{"symbol":"SYM)" + std::to_string(i % 300) +
                  R"(","last":150.)" + std::to_string(10 + i % 80) + R"(,"volume":)" + std::to_string(1000 + i) +
                  R"(,"quantity":100,"time":17413836)" + std::to_string(10000 + i) + R"(,"lastDirection":1}]})");
  }
  return frame;
}

// Ten levels a side with three exchanges each, as an "ORDER" book and as the regional book
// that is read and then dropped.
std::string ladder_frame() {
  // Builds one side of the book as ten levels starting at `from` and stepping by `step`. Bids run
  // 150.25, 150.24 … 150.16 and asks run 150.26 … 150.35; std::to_string prints each price with
  // six decimals, as in 150.250000.
  auto side = [](double from, double step) {
    std::string levels = "[";
    for (int i = 0; i < 10; ++i) {
      levels += (i ? "," : "") + std::string(R"({"price":)") + std::to_string(from + step * i) + R"(,"size":)" +
                std::to_string(300 + i) +
                R"(,"marketMakerTOs":[{"exchangeCode":"NSDQ","size":100},)"
                R"({"exchangeCode":"ARCA","size":100},{"exchangeCode":"EDGX","size":)" +
                std::to_string(100 + i) + "}]}";
    }
    return levels + "]";
  };
  std::string body = "[";
  for (const char* model : {"ORDER", "COMPOSITE_REGIONAL"}) {
    // The body starts as "[", so a size above one means a book is already in it and a comma must
    // come first.
    body += (body.size() > 1 ? "," : "") + std::string(R"({"orderBookSymbol":{"symbol":"SYM1","modelFilter":")") +
            model + R"("},"bids":)" + side(150.25, -0.01) + R"(,"asks":)" + side(150.26, 0.01) + "}";
  }
  return atmo(R"({"type":"LADDER","accountId":null,"body":)" + body + "]}");
}

// Three symbols with ten prints each, priced 150.10 to 150.19, all in one message.
std::string time_and_sale_frame() {
  std::string body = "[";
  for (int s = 0; s < 3; ++s) {
    body += (s ? "," : "") + std::string(R"({"symbol":"SYM)") + std::to_string(s) + R"(","list":[)";
    for (int i = 0; i < 10; ++i) {
      body += (i ? "," : "") + std::string(R"({"time":17413836)") + std::to_string(10000 + i) +
              R"(,"exchangeCode":"Q","price":150.)" + std::to_string(10 + i) + R"(,"size":100,"type":"REG"})";
    }
    body += "]}";
  }
  return atmo(R"({"type":"TIME_AND_SALE","accountId":null,"body":)" + body + "]}");
}

std::string short_locate_frame() {
  return atmo(R"({"type":"SHORT_LOCATE_QUOTE","accountId":null,"body":{"id":"R1","symbol":"SYM1",)"
              R"("requestedQuantity":500,"destination":"LOC1","status":"QUOTED","availableQuantity":300,)"
              R"("ratePerShare":0.02,"expirationTime":1741383690000,"createdTime":1741383600000}})");
}

// Mostly quotes and trades, as on a live connection, with depth, prints, a locate quote and
// an order and a position update now and then.
std::vector<std::string> frame_mix() {
  std::vector<std::string> frames;
  // Passing i * 8 as first moves it by eight each time, so the sixteen quote frames cover i = 0 to
  // 127 without repeats. The four trade frames below cover 0 to 15, and the whole mix holds 26
  // frames.
  for (int i = 0; i < 16; ++i) frames.push_back(quote_frame(i * 8));
  for (int i = 0; i < 4; ++i) frames.push_back(trade_frame(i * 4));
  frames.push_back(ladder_frame());
  frames.push_back(time_and_sale_frame());
  frames.push_back(short_locate_frame());
  frames.push_back(orders_frame());
  frames.push_back(positions_frame());
  // A one-character message "X" with a matching prefix of 1, whose body is not JSON.
  frames.push_back("1|X");
  return frames;
}

void BM_DecodeFrameMix(benchmark::State& state) {
  // The frames are built and their bytes counted once, outside the timed loop, so only decoding is
  // measured.
  const auto frames = frame_mix();
  std::int64_t bytes = 0;
  for (const auto& frame : frames) bytes += static_cast<std::int64_t>(frame.size());
  for (auto _ : state) {
    for (const auto& frame : frames) {
      ParsedFrame parsed = parse_ws_frame(frame);
      // parse_ws_frame runs again on each pass, so moving its messages into the conversion takes
      // nothing the next pass needs.
      for (auto& message : parsed.messages) benchmark::DoNotOptimize(ws_message_to_events(std::move(message)));
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_DecodeFrameMix);

// The anchor for the figure above: nlohmann's parse alone of the same messages, counted
// over the same frame bytes.
void BM_NlohmannParseFrameMix(benchmark::State& state) {
  const auto frames = frame_mix();
  std::int64_t bytes = 0;
  std::vector<std::string_view> messages;
  for (const auto& frame : frames) {
    bytes += static_cast<std::int64_t>(frame.size());
    // The messages are string_views into `frames`, which lives for the whole benchmark. Splitting
    // happens before timing, so only nlohmann's parse is measured.
    const auto split = split_length_prefixed(frame);
    messages.insert(messages.end(), split->messages.begin(), split->messages.end());
  }
  for (auto _ : state) {
    // With a null callback and exceptions turned off, nlohmann returns a discarded value instead
    // of throwing on text that is not JSON, such as the "X" message.
    for (const auto message : messages) benchmark::DoNotOptimize(nlohmann::json::parse(message, nullptr, false));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_NlohmannParseFrameMix);

void BM_DecodeOrdersFrame(benchmark::State& state) {
  const auto frame = orders_frame();
  // Only parse_ws_frame is timed here, without the conversion to events that the mix and ladder
  // benchmarks include.
  for (auto _ : state) benchmark::DoNotOptimize(parse_ws_frame(frame));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}
BENCHMARK(BM_DecodeOrdersFrame);

void BM_DecodeLadderFrame(benchmark::State& state) {
  // The same steps as the mix, parsing and then conversion, on the single ladder frame that holds
  // both books.
  const auto frame = ladder_frame();
  for (auto _ : state) {
    ParsedFrame parsed = parse_ws_frame(frame);
    for (auto& message : parsed.messages) benchmark::DoNotOptimize(ws_message_to_events(std::move(message)));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}
BENCHMARK(BM_DecodeLadderFrame);

}  // namespace
