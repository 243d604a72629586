#pragma once

namespace orvane::host::runtime {

// The whole life of the process: choose the data directory, log, compose, serve until a stop,
// and return the exit status (0 stopped, 75 restart requested, 1 failure).
int run_process();

}  // namespace orvane::host::runtime
