/*
 * Runs the whole host through `run_process`, whose result becomes the exit status.
 */
#include "host/runtime/startup.hpp"

int main() { return orvane::host::runtime::run_process(); }
