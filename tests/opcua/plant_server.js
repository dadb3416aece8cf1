// An OPC UA plant on 127.0.0.1: tags of the types a plant uses, in the server's own namespace (ns=1).
//
//   node plant_server.js --port N --pki DIR [--tags FILE.json] [--bench N] [--idle-timeout MS] [--speed K]
//                        [--max-nodes N] [--users NAME:PASSWORD,...] [--secure-only [--sign-only]]
//
// SecurityPolicy None, anonymous access only. --max-nodes N sets MaxNodesPerRead and MaxNodesPerWrite
// (a larger request is refused with BadTooManyOperations). --users admits only those users (no
// anonymous access) and offers the secured endpoints too, so passwords come encrypted with the
// server's certificate. --secure-only (with --users) offers only Basic256Sha256 and
// Aes128_Sha256_RsaOaep in modes Sign and SignAndEncrypt (GetEndpoints stays open on None), or in
// mode Sign only with --sign-only. Prints "PLANT READY port=N" once it accepts connections;
// SIGTERM shuts it down cleanly; --idle-timeout closes connections idle that long (at least 2000 ms).
// Each user name activation prints "ACTIVATE user=NAME mode=MODE encryption=URI" ("none": in clear).
// Without --tags it serves the tags the client tests use; a tags file replaces them:
//   {"tags": [{"name", "type", "value", "access": "rw"|"r", "status"}],
//    "responses": [{"from", "to", "gain", "tau"}],   (first-order, tau in seconds)
//    "echoes": [{"from", "to"}]}                     (every write of "from" is copied to "to" at once)
// --speed K runs the responses K times faster than the clock (a fast headless run sees them move).
"use strict";

const fs = require("fs");
const path = require("path");
const { OPCUAServer } = require("node-opcua-server");
const { OPCUACertificateManager } = require("node-opcua-certificate-manager");
const { DataType, Variant, StatusCodes, MessageSecurityMode, SecurityPolicy, makeAccessLevelFlag } =
  require("node-opcua-client");

function parseArgs(argv) {
  const args = { port: 0, pki: "", tags: "", bench: 100, idleTimeout: 0, speed: 1, maxNodes: 0, users: "", secureOnly: false, signOnly: false };
  for (let i = 2; i < argv.length; i++) {
    const key = argv[i];
    const value = argv[i + 1];
    if (key === "--secure-only" || key === "--sign-only") {
      if (key === "--secure-only") args.secureOnly = true;
      else args.signOnly = true;
      continue;
    }
    if (key === "--port") args.port = Number(value);
    else if (key === "--pki") args.pki = value;
    else if (key === "--tags") args.tags = value;
    else if (key === "--bench") args.bench = Number(value);
    else if (key === "--idle-timeout") args.idleTimeout = Number(value);
    else if (key === "--speed") args.speed = Number(value);
    else if (key === "--max-nodes") args.maxNodes = Number(value);
    else if (key === "--users") args.users = value;
    else throw new Error(`unknown argument ${key}`);
    i++;
  }
  if (!Number.isInteger(args.port) || args.port <= 0 || args.port > 65535) throw new Error("--port N is required");
  if (!args.pki) throw new Error("--pki DIR is required");
  if (args.secureOnly && !args.users) throw new Error("--secure-only goes with --users");
  if (!(args.speed > 0 && args.speed <= 1000)) throw new Error("--speed K must be above 0 and at most 1000");
  return args;
}

// The tags the client tests rely on; Bench.Tag000.. serve the pass benchmark.
function defaultPlant(benchCount) {
  const tags = [
    { name: "Plant.Flow", type: "Double", value: 10.5, access: "rw" },
    { name: "Plant.Ratio", type: "Float", value: 0.25, access: "rw" },
    { name: "Plant.Count", type: "Int32", value: -42, access: "rw" },
    { name: "Plant.Speed", type: "UInt16", value: 1500, access: "rw" },
    { name: "Plant.Running", type: "Boolean", value: true, access: "rw" },
    { name: "Plant.Label", type: "String", value: "Печь 1", access: "rw" },
    { name: "Plant.Temperature", type: "Double", value: 356.25, access: "r" },
    { name: "Plant.Serial", type: "String", value: "SN-0042", access: "r" },
    { name: "Plant.Stale", type: "Double", value: 7.5, access: "r", status: "UncertainLastUsableValue" },
    { name: "Plant.Broken", type: "Double", value: 1.0, access: "r", status: "BadSensorFailure" },
    { name: "Plant.Offline", type: "Int32", value: 3, access: "r", status: "BadNoCommunication" },
    { id: 2001, name: "Plant.Numeric", type: "Double", value: 2.5, access: "rw" },
  ];
  for (let i = 0; i < benchCount; i++) {
    tags.push({ name: `Bench.Tag${String(i).padStart(3, "0")}`, type: "Double", value: i, access: "rw" });
  }
  return { tags, responses: [] };
}

function addTag(namespace, folder, tag) {
  const dataType = DataType[tag.type];
  if (dataType === undefined) throw new Error(`tag ${tag.name}: unknown type ${tag.type}`);
  const writable = tag.access !== "r";
  const level = makeAccessLevelFlag(writable ? "CurrentRead | CurrentWrite" : "CurrentRead");
  const node = namespace.addVariable({
    componentOf: folder,
    browseName: tag.name,
    nodeId: tag.id !== undefined ? `i=${tag.id}` : `s=${tag.name}`,
    dataType: tag.type,
    accessLevel: level,
    userAccessLevel: level,
  });
  const status = tag.status ? StatusCodes[tag.status] : StatusCodes.Good;
  if (status === undefined) throw new Error(`tag ${tag.name}: unknown status ${tag.status}`);
  node.setValueFromSource(new Variant({ dataType, value: tag.value }), status);
  return node;
}

// First-order responses, stepped every 100 ms: each response follows gain * (from - from's start value)
// through its own lag tau; a tag driven by several responses is its start value plus their sum.
function startResponses(nodes, plant, speed) {
  const responses = plant.responses || [];
  if (responses.length === 0) return null;
  const types = {};
  for (const tag of plant.tags) types[tag.name] = tag.type;
  for (const r of responses) {
    for (const name of [r.from, r.to]) {
      if (!nodes[name]) throw new Error(`response ${r.from} -> ${r.to}: no tag ${name}`);
    }
  }
  const value = (name) => Number(nodes[name].readValue().value.value);
  const start = {};
  for (const name of Object.keys(nodes)) start[name] = value(name);
  const lags = responses.map(() => 0);
  const dt = 0.1;
  const plantStep = dt * speed;
  return setInterval(() => {
    const sums = {};
    responses.forEach((r, i) => {
      const input = value(r.from) - start[r.from];
      const alpha = r.tau > 0 ? Math.min(1, plantStep / r.tau) : 1;
      lags[i] += alpha * ((r.gain ?? 1) * input - lags[i]);
      sums[r.to] = (sums[r.to] ?? 0) + lags[i];
    });
    for (const [to, sum] of Object.entries(sums)) {
      const type = types[to];
      const real = type === "Double" || type === "Float";
      const v = start[to] + sum;
      nodes[to].setValueFromSource(new Variant({ dataType: DataType[type], value: real ? v : Math.round(v) }));
    }
  }, dt * 1000);
}

// An echo copies each value written to its source, as a DCS echoes a watchdog counter.
function startEchoes(nodes, plant) {
  for (const e of plant.echoes || []) {
    const from = nodes[e.from];
    const to = nodes[e.to];
    if (!from || !to) throw new Error(`echo ${e.from} -> ${e.to}: no such tag`);
    from.on("value_changed", (dataValue) => to.setValueFromSource(dataValue.value));
  }
}

async function main() {
  const args = parseArgs(process.argv);
  const plant = args.tags ? JSON.parse(fs.readFileSync(args.tags, "utf8")) : defaultPlant(args.bench);

  // The server's certificate names 127.0.0.1 among its addresses, as clients check the host they
  // connect to (a folder of its own, so a certificate made before without that address is not reused).
  const serverCertificateManager = new OPCUACertificateManager({
    rootFolder: path.join(args.pki, "server-127"),
    automaticallyAcceptUnknownCertificate: true,
  });
  const userCertificateManager = new OPCUACertificateManager({
    rootFolder: path.join(args.pki, "user"),
    automaticallyAcceptUnknownCertificate: true,
  });
  const users = {};
  for (const pair of args.users ? args.users.split(",") : []) {
    const colon = pair.indexOf(":");
    users[pair.slice(0, colon)] = pair.slice(colon + 1);
  }
  const withUsers = Object.keys(users).length > 0;
  const server = new OPCUAServer({
    port: args.port,
    host: "127.0.0.1",
    hostname: "127.0.0.1",
    alternateHostname: ["127.0.0.1"],
    resourcePath: "/plant",
    securityPolicies: args.secureOnly
      ? [SecurityPolicy.Basic256Sha256, SecurityPolicy.Aes128_Sha256_RsaOaep]
      : withUsers
        ? [SecurityPolicy.None, SecurityPolicy.Basic256Sha256, SecurityPolicy.Aes128_Sha256_RsaOaep]
        : [SecurityPolicy.None],
    securityModes: args.secureOnly
      ? args.signOnly
        ? [MessageSecurityMode.Sign]
        : [MessageSecurityMode.Sign, MessageSecurityMode.SignAndEncrypt]
      : withUsers
        ? [MessageSecurityMode.None, MessageSecurityMode.Sign, MessageSecurityMode.SignAndEncrypt]
        : [MessageSecurityMode.None],
    allowAnonymous: !withUsers,
    userManager: withUsers ? { isValidUser: (name, password) => users[name] === password } : undefined,
    timeout: args.idleTimeout > 0 ? args.idleTimeout : undefined,
    serverCertificateManager,
    userCertificateManager,
    buildInfo: { productName: "Velmora test plant", softwareVersion: "1.0" },
    serverCapabilities:
      args.maxNodes > 0
        ? { operationLimits: { maxNodesPerRead: args.maxNodes, maxNodesPerWrite: args.maxNodes } }
        : undefined,
  });
  await server.initialize();

  const addressSpace = server.engine.addressSpace;
  const namespace = addressSpace.getOwnNamespace();
  const folder = namespace.addObject({ organizedBy: addressSpace.rootFolder.objects, browseName: "Plant" });
  const nodes = {};
  for (const tag of plant.tags) nodes[tag.name] = addTag(namespace, folder, tag);
  const timer = startResponses(nodes, plant, args.speed);
  startEchoes(nodes, plant);

  // Every user name activation as the server saw it: the channel's mode and how the password came
  // ("none": in clear), so tests can tell what left the client.
  for (const endpoint of server.endpoints) {
    endpoint.on("message", (message, channel) => {
      const token = message.request && message.request.userIdentityToken;
      if (!token || token.userName === undefined || token.userName === null) return;
      const mode = MessageSecurityMode[channel.securityMode] ?? channel.securityMode;
      process.stdout.write(`ACTIVATE user=${token.userName} mode=${mode} encryption=${token.encryptionAlgorithm || "none"}\n`);
    });
  }

  await server.start();
  process.stdout.write(`PLANT READY port=${args.port}\n`);

  let stopping = false;
  const stop = async () => {
    if (stopping) return;
    stopping = true;
    if (timer) clearInterval(timer);
    await server.shutdown(0);
    process.exit(0);
  };
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}

main().catch((err) => {
  process.stderr.write(`plant_server: ${err && err.stack ? err.stack : err}\n`);
  process.exit(1);
});
