#pragma once
#include <string_view>

namespace kestrune::dxtrade {

// GET and DELETE carry no body; POST and PUT always send theirs, also when it is empty.
enum class HttpMethod { Get, Post, Put, Delete };

constexpr std::string_view method_name(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Put: return "PUT";
    case HttpMethod::Delete: return "DELETE";
  }
  return "GET";
}

constexpr bool sends_body(HttpMethod method) { return method == HttpMethod::Post || method == HttpMethod::Put; }

}  // namespace kestrune::dxtrade
