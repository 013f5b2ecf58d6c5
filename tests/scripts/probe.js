"use strict";
// Runs scripts_probe (the C++ text functions of scripts/, as built).
const { spawnSync } = require("node:child_process");

function runProbe(args, input = "") {
  const probe = process.env.TQ_SCRIPTS_PROBE;
  if (!probe) throw new Error("TQ_SCRIPTS_PROBE is not set: run the script tests through ctest");
  const result = spawnSync(probe, args, { input, maxBuffer: 64 << 20 });
  if (result.error) throw result.error;
  if (result.status !== 0) {
    throw new Error(`scripts_probe ${args[0]} failed (${result.status}): ${result.stderr}`);
  }
  return result.stdout.toString("utf8");
}

module.exports = { runProbe };
