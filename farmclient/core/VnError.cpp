/*
 * Turns numeric error codes into readable messages and offers fatal exits that report before
 * ending the process. An error object holds just a code and its placeholder values; no message is
 * stored. text() finds the template in the sorted table, value() fills the placeholders into it,
 * and reason() adds the ERROR detail where the template has no place for it. Placeholders
 * therefore have to be set before the message is read, while the order of setting code and
 * placeholders does not matter.
 */
#include "core/VnError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/VnDiagnostics.h"

namespace {

// The texts are string literals, so a pointer returned by text() stays valid for the life of the
// process. A new entry must go in at its sorted place, or the search can miss it and others.
struct Entry {
    int code;
    const char* text;
};

// Sorted by code for the binary search below. The texts are the system's
// own, spelling included: peers and scripts match on them.
const Entry kTable[] = {
    {-1, "none"},
    {1, "unable to establish key exchange"},
    {2, "openssl error: $ERROR"},
    {3, "couldn't use nonactive connection"},
    {4, "unable to compress input data"},
    {5, "tcp send socket timed out"},
    {6, "couldn't imprint connection"},
    {7, "couldn't write compressed length to header: $ERROR"},
    {8, "couldn't write length to header: $ERROR"},
    {9, "raw tcp send socket timed out"},
    {10, "couldn't open udp socket"},
    {11, "udp bind fail: $ERROR"},
    {12, "unable to resolve host name"},
    {13, "udp send fail: $ERROR"},
    {14, "unable to allocate memory for network connection"},
    {15, "tcp receive socket timed out"},
    {16, "blank message"},
    {17, "tcp receive fail: $ERROR"},
    {18, "tcp comm version doesn't match - version: $VERSION"},
    {19, "couldn't read tcp comm length: $ERROR"},
    {20, "no data in comm"},
    {21, "unable to uncompress data"},
    {22, "openssl tcp send socket timed out"},
    {23, "openssl tcp receive fail: $ERROR"},
    {24, "openssl tcp comm version doesn't match - version: $VERSION"},
    {25, "couldn't read openssl tcp comm length: $ERROR"},
    {26, "no data in comm"},
    {27, "couldn't allocate enough memory for udp buffer"},
    {28, "udp receive socket timed out"},
    {30, "blank message"},
    {31, "udp comm version doesn't match - version: $VERSION"},
    {32, "host name unspecified"},
    {33, "unable to set send socket timeout"},
    {34, "unable to set receive socket timeout"},
    {35, "unable to connect to host"},
    {37, "unable to connect to host: $ERROR"},
    {38, "couldn't open tcp socket"},
    {39, "couldn't locate entry for udp protocol."},
    {40, "couldn't locate entry for tcp protocol."},
    {42, "select read timeout"},
    {43, "select write timeout"},
    {44, "select read error: $ERROR"},
    {45, "select write error: $ERROR"},
    {1039, "select fail: $ERROR"},
    {1040, "problem accepting connection"},
    {1041, "couldn't open udp socket"},
    {1042, "unable to determine local host name"},
    {1043, "couldn't open tcp socket"},
    {1044, "unable to set send socket timeout"},
    {1045, "unable to set receive socket timeout"},
    {1046, "unable to obtain socket info - $ERROR"},
    {1047, "unable to listen on socket"},
    {1048, "udp bind fail: $ERROR"},
    {1049, "openssl tcp bind fail: $ERROR"},
    {1050, "tcp bind fail: $ERROR"},
    {1051, "connection rejected - too many connections"},
    {2051, "unspecifed error"},
    {2052, "ERROR: data returned blank"},
    {2054, "access denied"},
    {3055, "message invalid"},
    {3056, "no jobs specifed to submit."},
    {3057, "supervisor not accepting jobs."},
    {3058, "job submission denied - no authorization."},
    {3059, "job submission denied - no password."},
    {3060, "job submission denied - $ERROR"},
    {3061, "couldn't find host(s)."},
    {3063, "couldn't find jobs(s)."},
    {3064, "job submission denied - must be administrator to use elite job flag."},
    {3065,
     "log file too large >$SIZE bytes and has been truncated. please refer "
     "to job log directory located on the supervisor for the entire file."},
    {3066, "job submission denied - must be administrator to submit high priority jobs."},
    {3067,
     "job query requesting for subjob/work details is required to explicitly "
     "provide job IDs"},
    {4062, "Unable to launch job."},
    {4063, "Job data corrupt."},
    {4064, "Worker auto-mount disabled."},
    {4065, "Worker unable to satisfy requirements."},
    {4066, "Worker no cpus available."},
    {4067, "Account doesn't exist."},
    {4068, "Worker already processing new job."},
    {4069, "job not assigned."},
    {4070, "Unable to login to windows."},
    {4071, "Drive is already mounted on this host."},
    {4072, "Worker received duplicate job."},
    {100000, "$ERROR"},
    {100001, "general error"},
};

// Stands in for every code without an entry, with the same wording as code 100001.
const char* const kGeneral = "general error";

}  // namespace

// This constructor names each member itself, whereas assignment goes through copyFields(). A new
// member has to be added to this list as well, or copies would start with its default value.
VnError::VnError(const VnError& other)
    : VnPack(other), code_(other.code_), placeholders_(other.placeholders_) {}

VnError& VnError::operator=(const VnError& other) {
    if (this != &other) {
        // The base part is assigned first, then copy() brings over the fields of this class.
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnError::~VnError() = default;

void VnError::copy(const VnError& other) {
    copyFields(other);
}

const VnFieldTable& VnError::fields() {
    // Built on the first call and deliberately never freed, so the reference stays usable even
    // while other static objects are being destroyed at exit. The ids 1 and 2 and the names
    // "number" and "values" belong to the exchanged form; changing them would break reading by
    // peers.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnError, 1, code_, "number"),
                                     VN_FIELD(VnError, 2, placeholders_, "values"),
                                 });
    return table;
}

// The name is given without the dollar sign: "ERROR" fills $ERROR in the template.
void VnError::set(const VnString& name, const VnString& value) {
    placeholders_.set(name, value);
}

const char* VnError::text(int code) {
    const Entry* begin = std::begin(kTable);
    const Entry* end = std::end(kTable);
    // Finds the first entry whose code is not less than the one sought. Code 29 has no entry and
    // lands on 30, so the equality test below rejects it. A code above 100001 yields end, which
    // must be ruled out before the entry is read.
    const Entry* it =
        std::lower_bound(begin, end, code, [](const Entry& e, int c) { return e.code < c; });
    return (it != end && it->code == code) ? it->text : kGeneral;
}

// The text is built anew at each call, so it follows later changes to the code or the
// placeholders. Code 11 with ERROR set to "address in use" reads "udp bind fail: address in use".
VnString VnError::value() const {
    return placeholders_.parse(VnString(text(code_)));
}

VnString VnError::reason() const {
    VnString out = value();
    VnString detail;
    // The raw template is tested, not the filled text, because there $ERROR has already been
    // replaced. Code 11 thus shows its detail once, inside the text, while code 5 with the detail
    // "host busy" becomes "tcp send socket timed out: host busy". A missing or empty detail adds
    // nothing, which avoids a dangling colon.
    if (std::strstr(text(code_), "$ERROR") == nullptr && placeholders_.get("ERROR", detail) &&
        detail.length() > 0) {
        out += ": ";
        out += detail;
    }
    return out;
}

// The message passes through the current diagnostics sink, so a program that has set its own
// receives it before the exit. std::exit() runs exit handlers and static destructors, but objects
// local to the callers are not destroyed.
void FATALERROR(int code) {
    VnDiagnostics::format(VnDiagnostics::kError, "Error: %d\n", code);
    std::exit(1);
}

void FATALERROR(const char* text) {
    // Null is replaced because %s requires a valid string. The text is passed as an argument,
    // never as the format, so percent signs in it are printed as they are.
    VnDiagnostics::format(VnDiagnostics::kError, "OldError: %s\n", text ? text : "");
    std::exit(1);
}

void FATALERROR(const VnString& text) {
    FATALERROR(text.value());
}
