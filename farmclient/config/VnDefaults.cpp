/*
 * Answers requests for built-in settings by number: one switch gives texts, another integers, and
 * a second pair of functions changes a few answers and passes the rest on. Most answers are
 * constants, but paths below the installation directory are put together on each call and so
 * follow the directory in force at that moment. That directory with its level and the two secrets
 * are the only state kept here; one mutex guards them, and they leave only as copies. A path
 * fetched before vn_default_set_vndir keeps the old directory.
 */
#include "config/VnDefaults.h"

#include <mutex>

#include "core/VnDebug.h"
#include "core/VnPath.h"

namespace {

const char* const kBuiltinVndir = "/usr/local/zav/vorn";

// The installation directory and the two secrets are process-wide; the
// first client settings may be built on several threads at once.
struct DefaultsState {
    // Not recursive: code that holds it must not call vn_default_get_vndir, or underVndir which is
    // built on it, since the thread would then wait for itself.
    std::mutex mutex;
    VnString vndir{kBuiltinVndir};
    // The rank of the directory now in force; vn_default_set_vndir replaces it only with a higher
    // one.
    int level = VN_DIR_LEVEL_BUILTIN;
    VnString secret202;
    VnString secret506;
};

// A local static is built on the first call, and C++ lets only one thread build it while the
// others wait. The mutex inside therefore exists before anyone can lock it, even during the
// start-up of other static objects.
DefaultsState& state() {
    static DefaultsState s;
    return s;
}

// tail must bring its own leading slash, as nothing is put between the two: with /opt/v in force,
// "/public" gives /opt/v/public. Must be called without the state's mutex held.
VnString underVndir(const char* tail) {
    return vn_default_get_vndir() + tail;
}

}  // namespace

// The copy is made while the lock is held. A reference would let the caller read the text while
// another thread replaces it.
VnString vn_default_get_vndir() {
    DefaultsState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.vndir;
}

// The highest level wins whatever the order of the calls, and among equal levels the first stays,
// because the test is strict. With level 2 in force, a call with 1 or 2 changes nothing and a call
// with 3 takes over. An empty directory is ignored and does not raise the level.
void vn_default_set_vndir(const VnString& dir, int level) {
    if (dir.length() == 0) {
        return;
    }
    DefaultsState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.level < level) {
        s.vndir = dir;
        s.level = level;
    }
}

// The level goes back together with the directory. If it stayed up, a later call at that same
// level would be refused and the built-in directory would remain.
void vn_default_reset_vndir() {
    DefaultsState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.vndir = kBuiltinVndir;
    s.level = VN_DIR_LEVEL_BUILTIN;
}

// Takes the two ids under which vn_default_string hands the secrets out; any other id is dropped
// without a message. The assignment and secure(1) share one lock, so no reader can copy the text
// between the two steps.
void vn_default_set_secret(int id, const VnString& value) {
    DefaultsState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (id == 202) {
        s.secret202 = value;
        s.secret202.secure(1);
    } else if (id == 506) {
        s.secret506 = value;
        s.secret506.secure(1);
    }
}

// The ids are a table apart from that of vn_default_int, and the same number can stand in both: 49
// is a directory here and 50002 there.
VnString vn_default_string(int id) {
    switch (id) {
        case 0:
            // The constant, not the directory in force: this answer stays the same after
            // vn_default_set_vndir.
            return VnString(kBuiltinVndir);
        case 1:
        case 101:
        case 301:
        case 401:
        case 501:
        case 601:
        case 801:
            return VnString("/etc/vn.conf");
        case 3:
        case 104:
            return VnString("/");
        case 8:
        case 111:
            return VnString("/var/spool/vorn");
        case 9:
            return VnString("/var/spool/vorn/backup");
        case 12:
            return VnString("/var/log/manifestlog");
        case 13:
            return VnString("/var/log/supelog");
        case 16:
        case 33:
            return VnString("Internal");
        case 17:
            return VnString("cluster");
        case 19:
            return VnString("/etc/vnwrk.conf");
        case 20:
            return VnString("open");
        case 21:
            return VnString("enabled");
        case 30:
            return VnString("/var/spool/vorn/supe.jnl");
        case 32:
        case 304:
        case 406:
            return VnString("/tmp");
        case 34:
            return VnString("none");
        case 35:
            return VnString("/var/run/supervisor.pid");
        case 37:
        case 124:
            return VnString("/etc/vnsslcert.pem");
        case 38:
        case 125:
            return VnString("/etc/vnsslkey.pem");
        case 47:
            return underVndir("/public");
        case 49:
            return underVndir("/html");
        case 55:
            return underVndir("/pgsql/data");
        // These ids are known but have no text. Listing them keeps them away from the warning that
        // unknown ids run into below.
        case 59:
        case 70:
        case 121:
        case 502:
        case 503:
            return VnString();
        case 78:
            return underVndir("/callback");
        case 80:
            return VnString("localhost");
        case 102:
            return underVndir("/sbin/proxy");
        case 103:
            return VnString("/var/spool/vorn/worker.jnl");
        case 109:
            return VnString("proxy");
        case 112:
        case 302:
        case 402: {
            // Two directories: the types below the installation, and the
            // "jobtypes" folder beside it.
            const VnString dir = vn_default_get_vndir();
            // The directory was read once into a local, so both halves of the list agree even if
            // another thread changes it meanwhile. No slash is put before "jobtypes", so the
            // result of chomp has to end in one.
            return dir + "/types:" + VnPath::chomp(dir) + "jobtypes";
        }
        case 114:
            return VnString("/var/log/workerlog");
        case 117:
            return VnString("remote");
        case 122:
            return VnString("/var/run/worker.pid");
        case 123:
            return VnString("local,supervisor");
        case 129:
            return VnString("vornproxy");
        case 130:
            return VnString("\\");
        case 136:
            return underVndir("/flightCheck");
        case 201:
            return VnString("/src/api/perl/vn");
        // The braces are needed, since C++ does not allow a jump to a later case past the
        // initialised locals. The returned copy is made before the lock is let go.
        case 202: {
            DefaultsState& s = state();
            std::lock_guard<std::mutex> lock(s.mutex);
            return s.secret202;
        }
        case 403:
            return underVndir("/lib/gui/icons");
        case 404:
            return underVndir("/lib/gui/html");
        case 405:
            return underVndir("/docs");
        case 407:
            return underVndir("/lib/gui/pr");
        case 408:
            return underVndir("/lib/wizard");
        case 505:
        case 611:
            return VnString("vorn");
        case 506: {
            DefaultsState& s = state();
            std::lock_guard<std::mutex> lock(s.mutex);
            return s.secret506;
        }
        case 605:
            return underVndir("/etc/job.mail");
        case 606:
            return underVndir("/etc/subjob.mail");
        case 607:
            return underVndir("/etc/work.mail");
        case 609:
            return underVndir("/etc/report.mail");
        case 612:
            return underVndir("/etc/notification.mail");
        default:
            break;
    }
    // The lock is held across the whole message so that it stays one line. The state's mutex is
    // not held at this point.
    VnDebug& d = *vn_debug_obj();
    d.lock();
    d.mark() << "WARNING: vn_default_string() unknown value[" << id << "]\n";
    d.unlock();
    return VnString();
}

// An unknown id gives 0 without any warning, unlike in vn_default_string. No listed id has the
// value 0, so 0 always means that the table has no entry.
int vn_default_int(int id) {
    switch (id) {
        case 2:
        case 31:
            return 9999;
        case 4:
        case 75:
            return 100;
        case 5:
        case 127:
            return 256;
        case 6:
            return 64;
        case 7:
        case 71:
        case 73:
        case 133:
        case 507:
            return 1;
        case 10:
            return 50001;
        case 11:
        case 22:
            return 127;
        case 15:
        case 43:
        case 46:
            return 600;
        case 23:
            return 360;
        case 24:
            return 6150;
        case 25:
            return 720;
        case 29:
        case 39:
        case 305:
            return 8;
        case 36:
            return 1200;
        case 40:
            return 86400;
        case 41:
            return 16;
        case 42:
            return 45;
        case 44:
        case 50:
        case 131:
            return 0x80000;
        case 48:
            return 44444;
        case 49:
        case 701:
            return 50002;
        case 52:
        case 118:
            return 10;
        case 53:
            return 0x500000;
        case 54:
            return 0x81FFFF3;
        case 56:
            // Every bit is set except 0x1000, which as an int is -4097.
            return ~0x1000;
        case 57:
            return 0x4000;
        case 58:
        case 60:
        case 76:
        case 79:
            return -1;
        case 77:
            return 2;
        case 81:
            return 50005;
        case 105:
            return 500;
        case 106:
            return 512;
        case 110:
            return 1800;
        case 113:
            return 50011;
        case 116:
            return 43200;
        case 119:
            return 12;
        case 120:
            return 120;
        case 126:
            return 32;
        case 128:
            return 4;
        case 132:
        case 134:
            return 30;
        case 306:
            return 600000;
        case 504:
            return 50055;
        case 610:
            return 144;
        case 802:
            return 3;
        case 803:
            return 5;
        default:
            return 0;
    }
}

// Lists only the answers that differ. Everything else, including the directory in force and the
// secrets, comes from vn_default_string, so a change there shows here too unless its id is listed.
VnString vn_oem_default_string(int id) {
    switch (id) {
        case 1:
        case 101:
        case 301:
        case 401:
        case 501:
        case 601:
        case 801:
            // For these ids vn_default_string answers /etc/vn.conf. They must stay listed, or that
            // path would come back through the default branch.
            return VnString();
        case 17:
            return VnString("priority");
        default:
            return vn_default_string(id);
    }
}

// Works like the text version: 22 gives 16 instead of 127 and 24 gives 4630 instead of 6150, while
// an id unknown to both tables still ends as 0.
int vn_oem_default_int(int id) {
    switch (id) {
        case 22:
            return 16;
        case 24:
            return 4630;
        case 54:
            return -1;
        // The plain table has no entry for this id, so without this case the answer would be 0.
        case 107:
            return 1;
        default:
            return vn_default_int(id);
    }
}
