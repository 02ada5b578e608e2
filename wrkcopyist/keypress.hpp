// One key press from the console, echoed to standard output. From a terminal
// the key counts without Enter (the terminal is put back as it was after the
// key, at exit and on a fatal signal); otherwise each byte of standard input
// is one key press. Keys and prompt answers share stdio's standard input.
#pragma once

namespace wrkcopyist {

// Takes the keys from the terminal instead of standard input (which then
// holds the work file); false when the program has no terminal.
bool keysFromTerminal();

// Flushes standard output (so that a question written there shows), waits
// for a key and echoes it; gives the key 0-255, or -1 at the end of the input
// (Ctrl-D from a terminal).
int readKeyPress();

}  // namespace wrkcopyist
