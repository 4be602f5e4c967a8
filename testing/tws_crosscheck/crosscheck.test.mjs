// @stoqey/ib, an independent TWS client, against our fake TWS: it must read what the fake
// holds without a decoding error, and its order frames must match our client's field by field.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { EventName, IBApi } from '@stoqey/ib';

const fakeProgram = process.env.FAKE_TWS;
const orderFramesProgram = process.env.TWS_ORDER_FRAMES;
const dataFile = process.env.FAKE_TWS_DATA;
const data = JSON.parse(readFileSync(dataFile, 'utf8'));
const limit = 10_000;

async function startFake(serverVersion) {
  const log = join(mkdtempSync(join(tmpdir(), 'fake-tws-')), 'frames.jsonl');
  const child = spawn(fakeProgram, ['--port', '0', '--server-version', String(serverVersion), '--data', dataFile, '--log', log], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  for await (const chunk of child.stdout) {
    output += chunk;
    const match = /listening on (\d+)/.exec(output);
    if (match) return { child, log, port: Number(match[1]) };
  }
  throw new Error('fake-tws did not start');
}

async function stopFake(fake) {
  fake.child.kill('SIGTERM');
  await once(fake.child, 'exit');
  return readFileSync(fake.log, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
}

// Resolves with the first value `collect` produces from the events it listens to.
function waitFor(api, events, collect) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`timed out waiting for ${events.join(', ')}`)), limit);
    const handlers = events.map((event) => {
      const handler = (...args) => {
        const done = collect(event, ...args);
        if (done === undefined) return;
        clearTimeout(timer);
        handlers.forEach(([name, h]) => api.off(name, h));
        resolve(done);
      };
      api.on(event, handler);
      return [event, handler];
    });
  });
}

// Frames compared by meaning: an empty field and "0" are both the default, and numbers are
// compared as numbers ("100" and "100.0").
function sameField(ours, theirs) {
  if (ours === theirs) return true;
  const defaults = new Set(['', '0', 'false']);
  if (defaults.has(ours) && defaults.has(theirs)) return true;
  if (ours !== '' && theirs !== '' && !Number.isNaN(Number(ours)) && Number(ours) === Number(theirs)) return true;
  return false;
}

function assertSameFrame(ours, theirs, what) {
  assert.equal(ours.length, theirs.length, `${what}: field count (ours ${JSON.stringify(ours)}, theirs ${JSON.stringify(theirs)})`);
  ours.forEach((field, index) => {
    assert.ok(sameField(field, theirs[index]), `${what}: field ${index} is ${JSON.stringify(field)} here, ${JSON.stringify(theirs[index])} in @stoqey/ib`);
  });
}

// One version below 141, where the MiFID II and hedge fields of orders are still absent.
// Places the cross-check's limit order with @stoqey/ib and cancels it; the fake confirms.
async function placeAndCancel(api, orderId) {
  const cancelled = waitFor(api, [EventName.orderStatus], (_, id, status) => (id === orderId && status === 'Cancelled' ? status : undefined));
  // exemptCode -1 is TWS's default, which @stoqey/ib sends as an empty field unless set.
  api.placeOrder(orderId, { symbol: 'AAPL', secType: 'STK', exchange: 'SMART', currency: 'USD' }, { action: 'BUY', totalQuantity: 10, orderType: 'LMT', lmtPrice: 150.5, tif: 'DAY', account: 'DU111111', transmit: true, exemptCode: -1 });
  api.cancelOrder(orderId, { manualOrderCancelTime: '' });
  assert.equal(await cancelled, 'Cancelled');
}

// Our client's frames for the same order and cancel at the same version, field for field.
// The errors @stoqey/ib reports, but for 202, the fake's confirmation of a cancel.
function collectErrors(api) {
  const errors = [];
  api.on(EventName.error, (error, code, reqId) => {
    if (code !== 202) errors.push(`${code} ${reqId}: ${error?.message ?? error}`);
  });
  return errors;
}

function assertSameOrderFrames(frames, serverVersion) {
  assert.deepEqual(frames[0], ['API', `v100..${frames[0][1].split('..')[1]}`]);
  const theirs = { place: frames.find((f) => f[0] === '3'), cancel: frames.find((f) => f[0] === '4') };
  const ours = JSON.parse(execFileSync(orderFramesProgram, ['--server-version', String(serverVersion), '--data', dataFile], { encoding: 'utf8' }));
  assertSameFrame(ours.place, theirs.place, `place order at ${serverVersion}`);
  assertSameFrame(ours.cancel, theirs.cancel, `cancel order at ${serverVersion}`);
}

for (const serverVersion of [130, 150, 176]) {
  test(`@stoqey/ib reads the fake at server version ${serverVersion} and sends our order frames`, async () => {
    const fake = await startFake(serverVersion);
    const api = new IBApi({ host: '127.0.0.1', port: fake.port });
    const errors = collectErrors(api);
    try {
      const started = waitFor(api, [EventName.nextValidId], (_, id) => id);
      api.connect(2001);
      const orderId = await started;
      assert.equal(orderId, data.next_order_id);
      assert.equal(api.serverVersion, serverVersion);

      const accounts = waitFor(api, [EventName.managedAccounts], (_, list) => list);
      api.reqManagedAccts();
      assert.equal(await accounts, data.accounts.join(','));

      const rows = [];
      const positions = waitFor(api, [EventName.position, EventName.positionEnd], (event, account, contract, pos, avgCost) => {
        if (event === EventName.position) {
          rows.push({ account, con_id: contract.conId, symbol: contract.symbol, position: pos, average_cost: avgCost });
          return undefined;
        }
        return rows;
      });
      api.reqPositions();
      assert.deepEqual(
        await positions,
        data.positions.map((p) => ({ account: p.account, con_id: p.con_id, symbol: p.symbol, position: Number(p.position), average_cost: p.average_cost })),
      );

      const summaryRows = [];
      const summary = waitFor(api, [EventName.accountSummary, EventName.accountSummaryEnd], (event, reqId, account, tag, value, currency) => {
        if (event === EventName.accountSummaryEnd) return summaryRows;
        assert.equal(reqId, 9001);
        summaryRows.push({ account, tag, value, currency });
        return undefined;
      });
      api.reqAccountSummary(9001, 'All', 'NetLiquidation,BuyingPower,AvailableFunds');
      assert.deepEqual(await summary, data.account_summary);

      const orders = [];
      const statuses = [];
      const openOrders = waitFor(api, [EventName.openOrder, EventName.orderStatus, EventName.openOrderEnd], (event, id, second, third, fourth) => {
        if (event === EventName.openOrder) {
          orders.push({ order_id: id, symbol: second.symbol, action: third.action, quantity: third.totalQuantity, order_type: third.orderType, limit_price: third.lmtPrice, tif: third.tif, account: third.account, status: fourth.status });
        } else if (event === EventName.orderStatus) {
          statuses.push({ order_id: id, status: second });
        } else {
          return orders;
        }
        return undefined;
      });
      api.reqAllOpenOrders();
      assert.deepEqual(
        await openOrders,
        data.open_orders.map((o) => ({ order_id: o.order_id, symbol: o.symbol, action: o.action, quantity: Number(o.quantity), order_type: o.order_type, limit_price: o.limit_price, tif: o.tif, account: o.account, status: o.status })),
      );
      assert.deepEqual(statuses, data.open_orders.map((o) => ({ order_id: o.order_id, status: o.status })));

      // Each order of the data that filled, as one execution of what it filled.
      const executionRows = [];
      const executions = waitFor(api, [EventName.execDetails, EventName.execDetailsEnd], (event, reqId, contract, execution) => {
        assert.equal(reqId, 9005);
        if (event === EventName.execDetailsEnd) return executionRows;
        executionRows.push({
          order_id: execution.orderId, symbol: contract.symbol, account: execution.acctNumber, side: execution.side,
          shares: execution.shares, cumulative_quantity: execution.cumQty, price: execution.price, perm_id: execution.permId,
        });
        return undefined;
      });
      api.reqExecutions(9005, {});
      assert.deepEqual(
        await executions,
        data.open_orders.filter((o) => Number(o.filled ?? 0) !== 0).map((o) => ({
          order_id: o.order_id, symbol: o.symbol, account: o.account, side: o.action === 'BUY' ? 'BOT' : 'SLD',
          shares: Number(o.filled), cumulative_quantity: Number(o.filled), price: Number(o.average_fill_price), perm_id: o.perm_id,
        })),
      );

      const pnl = waitFor(api, [EventName.pnl], (_, reqId, daily, unrealized, realized) => ({ reqId, daily, unrealized, realized }));
      api.reqPnL(9002, 'DU111111', '');
      // The fake's unrealized value is TWS's "unset" (the largest double); realized comes from 135.
      assert.deepEqual(await pnl, { reqId: 9002, daily: data.pnl.daily, unrealized: undefined, realized: serverVersion >= 135 ? data.pnl.realized : undefined });

      const samples = waitFor(api, [EventName.symbolSamples], (_, reqId, descriptions) => ({ reqId, descriptions }));
      api.reqMatchingSymbols(9003, 'AAP');
      const found = await samples;
      assert.equal(found.reqId, 9003);
      assert.deepEqual(
        found.descriptions.map((d) => ({ con_id: d.contract.conId, symbol: d.contract.symbol, derivatives: d.derivativeSecTypes, description: d.contract.description })),
        data.symbol_samples.map((s) => ({ con_id: s.con_id, symbol: s.symbol, derivatives: s.derivative_sec_types, description: serverVersion >= 176 ? s.description : undefined })),
      );

      const details = [];
      const contractDetails = waitFor(api, [EventName.contractDetails, EventName.contractDetailsEnd], (event, reqId, detail) => {
        assert.equal(reqId, 9004);
        if (event === EventName.contractDetailsEnd) return details;
        details.push(detail);
        return undefined;
      });
      api.reqContractDetails(9004, { symbol: 'AAPL', secType: 'STK', exchange: 'SMART', currency: 'USD' });
      const [apple] = await contractDetails;
      const expected = data.contracts[0];
      assert.equal(apple.contract.conId, expected.con_id);
      assert.equal(apple.longName, expected.long_name);
      assert.equal(apple.minTick, expected.min_tick);
      assert.equal(apple.tradingHours, expected.trading_hours);
      assert.equal(apple.timeZoneId, expected.time_zone_id);

      await placeAndCancel(api, orderId);
      assert.deepEqual(errors, [], 'no errors, decoding errors included');
    } finally {
      api.disconnect();
    }
    assertSameOrderFrames(await stopFake(fake), serverVersion);
  });
}

// Each version at which the public protocol adds a field to placed orders (or changes one).
const orderGates = [100, 101, 102, 103, 105, 106, 111, 138, 139, 141, 145, 148, 151, 158, 160, 162, 166, 169];

test('our order frames match @stoqey/ib at every server version where a field appears', async () => {
  for (const serverVersion of orderGates) {
    const fake = await startFake(serverVersion);
    const api = new IBApi({ host: '127.0.0.1', port: fake.port });
    const errors = collectErrors(api);
    try {
      const started = waitFor(api, [EventName.nextValidId], (_, id) => id);
      api.connect(2001);
      await placeAndCancel(api, await started);
      assert.deepEqual(errors, [], `no errors at server version ${serverVersion}`);
    } finally {
      api.disconnect();
    }
    assertSameOrderFrames(await stopFake(fake), serverVersion);
  }
});
