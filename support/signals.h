#pragma once

// Signals that must not cost the player a game.
//  - SIGHUP (the terminal closed, the player logged out) quits as SIGTERM does: the window
//    layer turns SIGTERM and SIGINT into the quit of a closed window, and the exit sequence
//    saves.  Its handler only passes SIGTERM on; nothing is saved inside a handler.  A signal
//    the program was started with ignored (nohup) stays ignored.
//  - SIGXFSZ (a file size limit) is ignored, so such a limit fails the write that met it.
//  - SIGPIPE is ignored, so a closed pipe on standard error ends no game half way.

// The game: all of the above.
void signals_forgame();

// Programs without a window (korbalund-sim) stop at a safe point of their own instead: SIGTERM,
// SIGINT and SIGHUP only note that a stop was asked for.  SIGXFSZ and SIGPIPE are ignored.
void signals_catchstop();
// The signal that asked for a stop, or 0.
int signals_stoprequested();
// Blocks until one of those signals asks for a stop (at once when one already has), whichever
// thread the signal reaches.
void signals_awaitstop();
