// The decoders of ZIVO_DEFAULT_BROKERAGE_ROUTING and USER_SETTINGS: maps of texts that
// replace the stored ones whole, so one value of another kind loses the message.
#include <map>
#include <string>
#include <utility>

#include "dxtrade/push/message_decoders.h"
#include "model/record_reader.h"
#include "model/value_rules.h"

namespace kestrune::dxtrade::push {

namespace {

using model::map_of;
using model::Need;
using model::read_text;

// The body of ZIVO_DEFAULT_BROKERAGE_ROUTING is a required "defaultRoutes" object whose members
// are objects of texts.
struct DefaultRoutesBody {
  broker::DefaultRouteMap default_routes;
};

// The field is required, so a body without defaultRoutes fails to read and the dispatch reports
// the message as Unknown.
constexpr model::Field<DefaultRoutesBody> default_routes_fields[] = {
    model::field<&DefaultRoutesBody::default_routes, map_of<map_of<read_text>>>("defaultRoutes", Need::Required),
};
constexpr model::RecordTable<DefaultRoutesBody> default_routes_table{"DefaultRoutesBody", default_routes_fields};

struct UserSettingsBody {
  broker::TextMap settings;
};

// The body must hold a "settings" object of texts; without that member the record fails to read.
constexpr model::Field<UserSettingsBody> user_settings_fields[] = {
    model::field<&UserSettingsBody::settings, map_of<read_text>>("settings", Need::Required),
};
constexpr model::RecordTable<UserSettingsBody> user_settings_table{"UserSettingsBody", user_settings_fields};

}  // namespace

// Reads the record at the body's depth within the envelope; any failure returns nothing, which the
// dispatch turns into Unknown.
template <class Body>
std::optional<WsMessage> decode_default_routes(Body& body, const MessageInput& input) {
  auto context = input.read_context();
  auto read = model::read_record(body, context, default_routes_table);
  if (!read) return std::nullopt;
  return message::DefaultRoutes{std::move(read->default_routes)};
}

template <class Body>
std::optional<WsMessage> decode_user_settings(Body& body, const MessageInput& input) {
  auto context = input.read_context();
  auto read = model::read_record(body, context, user_settings_table);
  if (!read) return std::nullopt;
  return message::UserSettings{std::move(read->settings)};
}

// The templates are defined in this file, so both body kinds named in the dispatch table are
// instantiated here.
template std::optional<WsMessage> decode_default_routes(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_default_routes(model::DocValue&, const MessageInput&);
template std::optional<WsMessage> decode_user_settings(const nlohmann::json&, const MessageInput&);
template std::optional<WsMessage> decode_user_settings(model::DocValue&, const MessageInput&);

}  // namespace kestrune::dxtrade::push
