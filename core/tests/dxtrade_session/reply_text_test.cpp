#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "dxtrade/pretty_json.h"
#include "dxtrade/rejection_text.h"

namespace kestrune::dxtrade {
namespace {

TEST(RejectionText, MessageThenErrorThenNothing) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {R"({"message":"Sold out","error":"E1"})", "REJECTED: Short locate for XYZ rejected by broker (Sold out)"},
      {R"({"message":"","error":"E1"})", "REJECTED: Short locate for XYZ rejected by broker (E1)"},
      {R"({"message":7,"error":"E1"})", "REJECTED: Short locate for XYZ rejected by broker (E1)"},
      {R"({"message":"","error":""})", std::nullopt},
      {R"(["message"])", std::nullopt},
      {"Sold out", std::nullopt},
      {"", std::nullopt},
      // Read by the one JSON reader: nested too deep, or anything but whitespace around the
      // value, is not JSON.
      {R"({"message":"Sold out","x":)" + std::string(128, '[') + std::string(128, ']') + "}", std::nullopt},
      {"\xEF\xBB\xBF{\"message\":\"Sold out\"}", std::nullopt},
      {std::string("{\"message\":\"Sold out\"}\0", 23), std::nullopt},
      {" {\"message\":\"Sold out\"}\r\n", "REJECTED: Short locate for XYZ rejected by broker (Sold out)"},
  };
  for (const auto& [body, text] : cases) EXPECT_EQ(rejection_text(body, "Short locate for XYZ"), text) << body;
}

TEST(PrettyJson, TwoSpaceIndentation) {
  const auto value = nlohmann::json::parse(R"({"b":[1,2.5,{"c":null},[]],"a":{},"d":"x\"y","e":100.0})");
  EXPECT_EQ(pretty_json_text(value),
            "{\n"
            "  \"a\": {},\n"
            "  \"b\": [\n"
            "    1,\n"
            "    2.5,\n"
            "    {\n"
            "      \"c\": null\n"
            "    },\n"
            "    []\n"
            "  ],\n"
            "  \"d\": \"x\\\"y\",\n"
            "  \"e\": 100.0\n"
            "}");
  EXPECT_EQ(pretty_json_text(nlohmann::json("text")), "\"text\"");
}

}  // namespace
}  // namespace kestrune::dxtrade
