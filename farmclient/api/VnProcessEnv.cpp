/*
 * Routes reads, writes and listings of environment variables either to the process's own
 * environment or to a private copy put in its place. The methods take one lock first, and those
 * that read or write then ask standin() which of the two applies. The lock is held until the
 * method returns, so use() cannot swap the record in the middle of a call. Since std::mutex is not
 * recursive, these methods must not call one another.
 */
#include "api/VnProcessEnv.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "config/VnEnv.h"
#include "core/VnStringList.h"

extern char** environ;

namespace {

// Made on first use, so that static initialisers elsewhere can already call this class.
std::mutex& envmutex() {
    static std::mutex m;
    return m;
}

// The stand-in record, when one is in use.
std::unique_ptr<VnEnv>& standin() {
    static std::unique_ptr<VnEnv> env;
    return env;
}

}  // namespace

VnString VnProcessEnv::value(const VnString& name) {
    std::lock_guard<std::mutex> lock(envmutex());
    if (standin()) {
        return standin()->value(name);
    }
    // The text is copied while the lock is held, because a later setenv() may change what getenv()
    // points to. An unset variable and an empty one look the same here; exists() tells them apart.
    const char* v = std::getenv(name.value());
    return v ? VnString(v) : VnString();
}

bool VnProcessEnv::exists(const VnString& name) {
    std::lock_guard<std::mutex> lock(envmutex());
    if (standin()) {
        return standin()->exists(name);
    }
    return std::getenv(name.value()) != nullptr;
}

void VnProcessEnv::set(const VnString& name, const VnString& value) {
    std::lock_guard<std::mutex> lock(envmutex());
    if (standin()) {
        standin()->set(name, value);
        return;
    }
    // A name the system cannot hold (empty, or with "=") is left alone.
    if (name.length() > 0) {
        ::setenv(name.value(), value.value(), 1);
    }
}

void VnProcessEnv::capture(VnEnv& out) {
    std::lock_guard<std::mutex> lock(envmutex());
    if (standin()) {
        // Like setToEnv: variables, mask and folder; the mounts stay.
        out.keys().copy(standin()->keys());
        out.values().copy(standin()->values());
        out.set_mask(standin()->mask());
        out.set_cwd(standin()->cwd());
        return;
    }
    out.setToEnv();
}

std::vector<std::string> VnProcessEnv::entries() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(envmutex());
    if (standin()) {
        const VnStringList& keys = standin()->keys();
        const VnStringList& values = standin()->values();
        // Keys and values pair up by index. A missing value gives "NAME=", and an entry without a
        // name is left out.
        for (int i = 0; i < keys.length(); ++i) {
            const VnString* k = keys.get(i);
            const VnString* v = values.get(i);
            if (!k || k->length() == 0) {
                continue;
            }
            std::string entry(k->value(), static_cast<size_t>(k->length()));
            entry += '=';
            if (v) {
                entry.append(v->value(), static_cast<size_t>(v->length()));
            }
            out.push_back(std::move(entry));
        }
        return out;
    }
    for (char** e = environ; e && *e; ++e) {
        out.emplace_back(*e);
    }
    return out;
}

void VnProcessEnv::use(const VnEnv* replacement) {
    std::lock_guard<std::mutex> lock(envmutex());
    if (replacement) {
        // The new copy is finished before the old record is deleted, and the caller keeps its own
        // record.
        standin().reset(new VnEnv(*replacement));
    } else {
        standin().reset();
    }
}

bool VnProcessEnv::replaced() {
    std::lock_guard<std::mutex> lock(envmutex());
    return standin() != nullptr;
}
