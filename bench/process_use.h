#pragma once
// What processes use, read from /proc: CPU time and resident memory, of one process or of
// every process below it, and how fast a series of memory samples grows.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::bench {

// CPU seconds and resident MB of one process, from /proc.
struct ProcessUse {
  double cpu_seconds = 0;
  double resident_mb = 0;
};

// What every live process below `ancestor` uses together (for the program: WebKit's web
// and network processes).
inline ProcessUse use_of_processes_below(long ancestor) {
  std::map<long, long> parent_of;
  std::map<long, ProcessUse> use_of;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double page_mb = static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string line;
    if (!std::getline(file, line)) continue;
    // The fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skip;
    long parent = 0;
    double user = 0;
    double system = 0;
    double resident_pages = 0;
    fields >> skip >> parent;
    for (int i = 0; i < 9; ++i) fields >> skip;
    fields >> user >> system;
    for (int i = 0; i < 8; ++i) fields >> skip;
    fields >> resident_pages;
    const long pid = std::stol(name);
    parent_of[pid] = parent;
    use_of[pid] = {(user + system) / ticks, resident_pages * page_mb};
  }
  ProcessUse total;
  for (const auto& [pid, use] : use_of) {
    for (long up = parent_of[pid]; up > 1; up = parent_of.contains(up) ? parent_of[up] : 0) {
      if (up == ancestor) {
        total.cpu_seconds += use.cpu_seconds;
        total.resident_mb += use.resident_mb;
        break;
      }
    }
  }
  return total;
}

// The resident memory of process `pid` in MB.
inline double resident_mb(long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}

// Growth in MB a minute: the least-squares slope over (seconds, MB) samples.
inline double mb_per_minute(const std::vector<std::pair<double, double>>& samples) {
  if (samples.size() < 2) return 0.0;
  double mean_t = 0;
  double mean_mb = 0;
  for (const auto& [t, mb] : samples) {
    mean_t += t;
    mean_mb += mb;
  }
  mean_t /= static_cast<double>(samples.size());
  mean_mb /= static_cast<double>(samples.size());
  double covariance = 0;
  double variance = 0;
  for (const auto& [t, mb] : samples) {
    covariance += (t - mean_t) * (mb - mean_mb);
    variance += (t - mean_t) * (t - mean_t);
  }
  return variance > 0 ? 60.0 * covariance / variance : 0.0;
}

}  // namespace kestrune::bench
