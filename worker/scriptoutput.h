#pragma once

// Makes the module "_reelsift_output" importable in the interpreter that is
// about to start: its line(text) writes one line to the library's log, with
// the addresses in it redacted. The script sends everything written to the
// interpreter's standard output and error there, so that nothing of the
// library reaches the host's own streams. Call it before the interpreter
// starts.
void addScriptOutputModule();
