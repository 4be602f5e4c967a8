#include "trading/broker_reply.h"

#include "text/json_writer.h"

namespace kestrune::trading {

app::CommandOutcome broker_text_reply(const broker::Result<std::string>& result) {
  if (!result) return std::unexpected(result.error().text());
  std::string reply;
  text::append_json_string(reply, *result);
  return reply;
}

}  // namespace kestrune::trading
