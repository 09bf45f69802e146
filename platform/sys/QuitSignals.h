// platform/sys/QuitSignals.h — ending the program cleanly on SIGTERM, SIGINT and SIGHUP.
#pragma once

// Makes those signals quit the running Qt event loop, so shutdown runs as after closing the window.
// Call once, after the application object exists.
void QuitOnTerminationSignals();
