#pragma once

// Waiting for supervisor events: the caller listens on a port of its own,
// the supervisor posts the awaited event there, and the caller reports the
// outcome back.

#include "core/VnString.h"

// Blocks until the supervisor posts one of the triggers (comma list) or, with
// seconds above 0, until more than that many seconds of farm time passed
// (checked between listening passes, so the wait can run over by one pass).
// True when the outcome reached the supervisor; false when the listener
// could not be registered, the listening port could not be opened, or the
// outcome could not be delivered.
bool vnwaitfor(const VnString& triggers, int seconds);

// How long one listening pass of vnwaitfor waits for a post, in
// milliseconds; 0 or below: the listening side's own time-out. For callers
// (and tests) that want the time limit checked more often.
void _vn_waitfor_pass_timeout(int ms);
