#pragma once
// The push reader thread: once connected, it alone uses the push socket, turns every push
// message into broker events for the event channel, sends a Heartbeat after each stretch
// of silence and writes "[ws/diag]" lines about the channel's health. It ends when the
// server closes the channel, a read fails, or the channel's receiver is gone; nothing
// restarts it.
#include "broker/channel.h"
#include "broker/error.h"
#include "broker/event.h"
#include "broker/stream_starter.h"
#include "dxtrade/push/push_frame_stream.h"
#include "dxtrade/push_connection/push_settings.h"
#include "dxtrade/websocket/ws_socket.h"

namespace kestrune::dxtrade::push_connection {

// The thread body. Closes the socket before it returns.
void ws_reader_loop(websocket::WsSocket& socket, push::PushFrameStream& frames,
                    const broker::Sender<broker::BrokerEvent>& sender, const PushSettings& settings);

// Sets the stream read timeout, creates the channel, writes the START line and starts the
// thread, which owns the socket and its frames from then on.
broker::Result<broker::EventStream> start_ws_stream(websocket::WsSocket socket, push::PushFrameStream frames,
                                                    PushSettings settings);

// The connection's StreamStarter: holds the socket and its frames until called; dropped
// uncalled, it closes the connection without a close message.
broker::StreamStarter push_stream_starter(websocket::WsSocket socket, push::PushFrameStream frames,
                                          PushSettings settings);

}  // namespace kestrune::dxtrade::push_connection
