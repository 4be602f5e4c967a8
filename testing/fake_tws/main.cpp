// fake-tws --data FILE [--port N] [--server-version V] [--log FILE] [--busy-client-id N]…
//          [--silent-request ID]… [--close-on-request ID]… [--acknowledge-orders]
// Serves a fake TWS on 127.0.0.1 until interrupted, then writes the frames it received to
// the log file as JSON lines (one array of fields per frame). The repeatable options script
// a refused client id (error 326), requests left unanswered, and requests that close the
// connection; --acknowledge-orders answers each placed order with its open order and status.
#include <signal.h>

#include <charconv>
#include <exception>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "fake_tws/fake_tws.h"

namespace {

int usage(std::string_view problem) {
  std::cerr << "fake-tws: " << problem
            << "\nusage: fake-tws --data FILE [--port N] [--server-version V] [--log FILE] [--busy-client-id N]...\n"
               "                [--silent-request ID]... [--close-on-request ID]... [--acknowledge-orders]\n";
  return 2;
}

template <class Number>
std::optional<Number> number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrune;
  fake_tws::FakeTwsOptions options;
  std::optional<std::string> data_file;
  std::optional<std::string> log_file;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool has_value = i + 1 < argc;
    if (argument == "--port" && has_value) {
      const auto port = number<std::uint16_t>(argv[++i]);
      if (!port) return usage("--port needs a number from 0 to 65535");
      options.port = *port;
    } else if (argument == "--server-version" && has_value) {
      const auto version = number<int>(argv[++i]);
      if (!version) return usage("--server-version needs a number");
      options.server_version = *version;
    } else if (argument == "--acknowledge-orders") {
      options.acknowledge_orders = true;
    } else if (argument == "--data" && has_value) {
      data_file = argv[++i];
    } else if (argument == "--log" && has_value) {
      log_file = argv[++i];
    } else if (argument == "--busy-client-id" && has_value) {
      const auto id = number<std::int64_t>(argv[++i]);
      if (!id) return usage("--busy-client-id needs a number");
      options.busy_client_ids.insert(*id);
    } else if ((argument == "--silent-request" || argument == "--close-on-request") && has_value) {
      const auto id = number<int>(argv[++i]);
      if (!id) return usage(std::string(argument) + " needs a message id");
      (argument == "--silent-request" ? options.silent_requests : options.close_on_requests).insert(*id);
    } else {
      return usage("unexpected argument " + std::string(argument));
    }
  }
  if (!data_file) return usage("--data is required");
  try {
    options.data = fake_tws::read_fake_data_file(*data_file);
  } catch (const std::exception& error) {
    return usage(std::string("cannot read the data file: ") + error.what());
  }

  // Wait for the stop signal in this thread only; the server threads never see it.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  fake_tws::FakeTws fake(options);
  std::cout << "fake-tws listening on " << fake.port() << std::endl;

  int received = 0;
  sigwait(&stop_signals, &received);
  if (log_file) {
    std::ofstream log(*log_file);
    for (const auto& frame : fake.received()) log << nlohmann::json(frame).dump() << '\n';
  }
  return 0;
}
