#include "key_receipts.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "polling.h"
#include "test_display/open_display.h"

// Last: the X headers define macros (None, Status, ...) that other headers use as names.
#include <X11/extensions/XI2.h>
#include <X11/extensions/record.h>

namespace kestrune::e2e {
namespace {

using test_display::open_display;
using test_display::OwnedDisplay;

template <class T>
T field_at(const unsigned char* event, std::size_t offset) {
  T value;
  std::memcpy(&value, event + offset, sizeof value);
  return value;
}

}  // namespace

struct KeyReceipts::Recording {
  // Requests go on one connection; the recorded data comes on the other, which is busy for
  // as long as the recording runs.
  OwnedDisplay control = open_display();
  OwnedDisplay data = open_display();
  XRecordContext context = 0;
  int input_opcode = -1;
  std::set<int> modifier_keys;
  bool started = false;
  bool ended = false;
  std::vector<std::chrono::milliseconds> presses;

  // A press is a core KeyPress, or XInput 2's (GTK takes its keys that way), each
  // recorded as the 32 bytes of the event the server wrote to the window's client.
  void take(const XRecordInterceptData& recorded) {
    if (recorded.category == XRecordStartOfData) started = true;
    if (recorded.category == XRecordEndOfData) ended = true;
    if (recorded.category != XRecordFromServer || recorded.data_len * 4 < 32) return;
    const unsigned char* event = recorded.data;
    int key = -1;
    const int type = event[0] & 0x7f;
    if (type == KeyPress) {
      key = event[1];
    } else if (type == GenericEvent && event[1] == input_opcode && field_at<std::uint16_t>(event, 8) == XI_KeyPress) {
      key = static_cast<int>(field_at<std::uint32_t>(event, 16));
    }
    if (key >= 0 && !modifier_keys.contains(key)) presses.emplace_back(recorded.server_time);
  }

  static void intercept(XPointer self, XRecordInterceptData* recorded) {
    reinterpret_cast<Recording*>(self)->take(*recorded);
    XRecordFreeData(recorded);
  }
};

KeyReceipts::KeyReceipts(unsigned long window) : m_recording(std::make_unique<Recording>()) {
  Recording& r = *m_recording;
  int major = 0;
  int minor = 0;
  if (XRecordQueryVersion(r.control.get(), &major, &minor) == 0) {
    throw std::runtime_error("the X server cannot record (no RECORD extension)");
  }
  int first_event = 0;
  int first_error = 0;
  XQueryExtension(r.control.get(), "XInputExtension", &r.input_opcode, &first_event, &first_error);
  if (XModifierKeymap* modifiers = XGetModifierMapping(r.control.get())) {
    for (int n = 0; n < 8 * modifiers->max_keypermod; ++n) {
      if (modifiers->modifiermap[n] != 0) r.modifier_keys.insert(modifiers->modifiermap[n]);
    }
    XFreeModifiermap(modifiers);
  }

  // One range of events from the core press to XInput 2's: Xvfb records nothing at all for
  // a context of two ranges.
  XRecordRange* range = XRecordAllocRange();
  range->delivered_events = {KeyPress, GenericEvent};
  // The window's id names the client that created it: the program's window.
  XRecordClientSpec client = window;
  r.context = XRecordCreateContext(r.control.get(), XRecordFromServerTime, &client, 1, &range, 1);
  XFree(range);
  XSync(r.control.get(), False);
  if (r.context == 0 ||
      XRecordEnableContextAsync(r.data.get(), r.context, &Recording::intercept, reinterpret_cast<XPointer>(&r)) == 0) {
    throw std::runtime_error("the X server did not start recording the window's keys");
  }
  if (!eventually(
          [&] {
            XRecordProcessReplies(r.data.get());
            return r.started;
          },
          hang_limit)) {
    throw std::runtime_error("the X server never started recording the window's keys");
  }
}

KeyReceipts::~KeyReceipts() {
  Recording& r = *m_recording;
  XRecordDisableContext(r.control.get(), r.context);
  XSync(r.control.get(), False);
  // The data connection is closed only once the recording has ended on it.
  eventually(
      [&] {
        XRecordProcessReplies(r.data.get());
        return r.ended;
      },
      hang_limit);
  XRecordFreeContext(r.control.get(), r.context);
  XSync(r.control.get(), False);
}

std::vector<std::chrono::milliseconds> KeyReceipts::presses() {
  XRecordProcessReplies(m_recording->data.get());
  return m_recording->presses;
}

}  // namespace kestrune::e2e
