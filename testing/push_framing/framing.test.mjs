// The frames of one push connection, framed here in JavaScript (whose string lengths are
// UTF-16 units, as the server counts them), split by atmosphere.js and by our decoding.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';

import { AtmosphereProtocol } from 'atmosphere.js';

const splitProgram = process.env.PUSH_FRAMING_SPLIT;
const request = { enableProtocol: true, trackMessageLength: true };
const atmo = (message) => `${message.length}|${message}`;
const envelope = (type, body) => JSON.stringify({ type, accountId: 12345, body });

const uuid = '5b0e4f43-99a3-4bc5-8fb4-1e6f1c6f0f4d';
const handshake = atmo(`${uuid}|60000|X|`);

// Each batch is the messages of one frame.
const batches = [
  [envelope('ACCOUNTS', { currentAccount: { id: 12345 }, availableAccounts: [{ id: 12345 }] })],
  ['X'],
  [envelope('QUOTE', [{ symbol: 'A|B', bid: 1.5 }]), envelope('TRADE', [{ symbol: 'C', last: 2 }])],
  [envelope('INSTRUMENTS', [{ symbol: 'É', description: 'naïve café — 😀 | 𝄞' }]), 'X', envelope('UNKNOWN_TYPE', '|||')],
  [envelope('ORDERS', [{ orderId: '|', instruments: { '😀😀': 1 } }]), envelope('POSITIONS', [])],
  Array.from({ length: 40 }, (_, i) => envelope('QUOTE', [{ symbol: `S${i}😀|`, bid: i, ask: i + 0.5 }])),
];

function ourSplit(frames) {
  return JSON.parse(execFileSync(splitProgram, { input: JSON.stringify(frames), encoding: 'utf8' }));
}

test('our split of each frame matches atmosphere.js', () => {
  assert.ok(splitProgram, 'PUSH_FRAMING_SPLIT names the split program');
  const frames = [handshake, ...batches.map((batch) => batch.map(atmo).join(''))];
  const ours = ourSplit(frames);
  const protocol = new AtmosphereProtocol();

  assert.equal(protocol.processMessage(handshake, request), null);
  assert.equal(protocol.uuid, uuid);
  assert.equal(protocol.heartbeatPadding, 'X');
  assert.equal(ours[0].tracking_id, uuid);
  assert.equal(ours[0].messages, 0);

  batches.forEach((batch, index) => {
    const theirs = protocol.processMessage(frames[index + 1], request);
    assert.deepEqual(theirs.messages, batch, `atmosphere.js splits frame ${index + 1} as it was framed`);
    assert.deepEqual(ours[index + 1].payloads, theirs.messages, `our split of frame ${index + 1}`);
    const envelopes = batch.filter((message) => message !== protocol.heartbeatPadding).length;
    assert.equal(ours[index + 1].messages, envelopes, `envelopes decoded from frame ${index + 1}`);
    assert.equal(ours[index + 1].tracking_id, null);
  });
});

test('a message split across two frames is delivered whole by both', () => {
  const first = envelope('ORDERS', [{ orderId: 'o|1', instruments: { 'é😀': 1 } }]);
  const second = envelope('POSITIONS', [{ symbol: 'naïve|😀', quantity: 3 }]);
  const text = atmo(first) + atmo(second);
  const cuts = [atmo(first).length + 1, atmo(first).length + 3, text.indexOf('naïve') + 2, text.length - 1];
  for (const cut of cuts) {
    const frames = [handshake, text.slice(0, cut), text.slice(cut) + atmo('X')];
    const ours = ourSplit(frames);
    const protocol = new AtmosphereProtocol();
    protocol.processMessage(handshake, request);

    assert.deepEqual(protocol.processMessage(frames[1], request).messages, [first], `atmosphere.js, cut at ${cut}`);
    assert.deepEqual(protocol.processMessage(frames[2], request).messages, [second, 'X'], `atmosphere.js, cut at ${cut}`);
    assert.deepEqual(ours[1].payloads, [first], `our first frame, cut at ${cut}`);
    assert.deepEqual(ours[2].payloads, [second, 'X'], `our second frame, cut at ${cut}`);
    assert.deepEqual([ours[1].messages, ours[2].messages], [1, 1], `envelopes, cut at ${cut}`);
  }
});
