// The signals that end the Linux program (TERM, INT, HUP): a handler only
// notes the signal, and the message loop ends the saver through EndSaver.
// Whatever the main thread is doing, the process still ends: when it has not
// taken the signal within a few seconds (a wait inside the driver), or its
// cleanup does not finish, an alarm writes the log's tail and ends it. Every
// end that a signal asked for is an end by that signal (the default action,
// after the cleanup and the log's tail), as a parent such as xscreensaver's
// daemon expects. SIGPIPE and SIGXFSZ are caught and dropped: a reader gone
// or a file-size limit makes a write fail instead of ending the program.
#pragma once

namespace linuxos {

// First thing in main, so that no signal is lost.
void InstallEndingSignals();
// Outside the drawing modes: the default actions back (after the log's tail),
// and a signal that came meanwhile ends the process now.
void RestoreEndingSignals();

// The signal that asked the program to end, 0 while none has.
int EndingSignal();
// The main thread acts on the signal: it gets longer to finish its cleanup.
void TakeEndingSignal();
// The main thread showed a frame: while it goes on doing so, a signal it has
// not reached yet waits for it (up to kSecondsToFinish) instead of ending the
// process after kSecondsToTakeSignal.
void NoteProgress();

// How long the main thread has to take a signal, and then to finish.
constexpr unsigned kSecondsToTakeSignal = 3;
constexpr unsigned kSecondsToFinish = 15;

}  // namespace linuxos
