// Puts the channel's process-wide state back as the module's load leaves it,
// so that every test case starts from the same channel whatever ran before it
// in the process: both switches off, empty prefixes, the provider
// unregistered and its library unloaded. Also resets the logging stand-ins
// of the library calls (no failing loads, no hidden entry points, an empty
// log).
#pragma once

void ResetChannel();
