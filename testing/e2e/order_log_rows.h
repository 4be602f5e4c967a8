#pragma once
// The rows of the program's order log (orders.db), read as any SQLite client reads them
// while the program may still write.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::e2e {

struct OrderLogRow {
  std::string order_id;
  long long version = 0;
  std::string instrument;
  std::string side;
  std::string order_type;
  std::string status;
  bool final_status = false;
  double quantity = 0;
  std::optional<double> limit_price;
  std::optional<double> average_price;
};

// Every row in the order of the order id and version; none when the file is not there yet.
std::vector<OrderLogRow> order_log_rows(const std::filesystem::path& database);

}  // namespace kestrune::e2e
