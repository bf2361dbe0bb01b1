#pragma once

// Job logs, history and statistics. Standard output, standard error and
// statistics are read straight from the log tree when this machine sees the
// job's log folder, else fetched from the supervisor; output and error logs
// come in windows of 1024000 bytes until every log of the command is whole.

#include "core/VnString.h"

class VnCommand;
class VnHistoryList;
class VnLogList;

// The history records of the command's jobs (tag 103).
bool vnhist(VnCommand& command, VnHistoryList& history);
// The statistics logs of the command's jobs (tag 110, or the local files).
bool vnstats(VnCommand& command, VnLogList& logs);
// Standard output (type 1) and standard error (type 2) of the command's jobs
// and work items (tags 104 and 105, or the local files). Without a "len"
// filter the command gains "pos" and "len" filters, and "pos" is left after
// the last window read. Chunks of one instance are merged into one record.
bool vnstdout(VnCommand& command, VnLogList& logs);
bool vnstderr(VnCommand& command, VnLogList& logs);
bool _vn_get_log(VnCommand& command, VnLogList& logs, int logtype);

// The bytes that an instance's log on this machine's worker log root holds
// from position onward, in out; returns the position after them (the one to
// pass next time), or -1 when the log cannot be opened.
int vnstdoutstream(int job, int instance, int position, VnString& out);
int vnstderrstream(int job, int instance, int position, VnString& out);
int _vn_logstream(int job, int instance, int position, VnString& out, int logtype);
