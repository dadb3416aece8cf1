#!/usr/bin/env bash
# Starts the example's OPC UA plant (node-opcua) on 127.0.0.1 until Ctrl-C: start_plant.sh [PORT [--speed K]]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
port=${1:-4841}
if ! command -v node >/dev/null; then
  echo "start_plant: node is not installed; the OPC UA plant runs on Node.js 20" >&2
  exit 1
fi
"$root/scripts/setup"  # installs the plant server's packages (npm ci) when needed
pki="$root/build/opcua-example-pki"
mkdir -p "$pki"
echo "start_plant: server name opc.tcp://127.0.0.1:$port/plant (first start creates a certificate, a few seconds)"
cd "$root/tests/opcua"
exec node plant_server.js --port "$port" --pki "$pki" --tags "$root/examples/opcua/plant.json" "${@:2}"
