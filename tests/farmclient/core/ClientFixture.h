#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "config/VnDefaults.h"
#include "config/VnEnv.h"
#include "core/VnAddress.h"
#include "core/VnClient.h"
#include "core/VnConnection.h"
#include "core/VnDebug.h"
#include "core/VnTime.h"

// Everything a client test needs to stay on loopback and inside its own
// folder: settings from a scratch file, the supervisor cache in the scratch
// folder, discovery aimed at 127.0.0.1, pauses recorded instead of slept,
// short transport waits and the debug stream captured in a file.
class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        {
            std::lock_guard<std::mutex> guard(pausesMutex());
            pauses().clear();
        }
        randomValue() = 0;
        VnClient::tempdir(VnString(dir_.path().c_str()));
        VnClient::pause(recordPause);
        VnClient::random(fixedRandom);
        VnConnection::minimumWait(10);
        VnConnection::broadcastAddress(VnAddress(static_cast<int>(INADDR_LOOPBACK)));
        VnTime::tempdir(VnString(dir_.path().c_str()));
        vn_debug_filename(dir_.vfile("debug.log"), 0);
        settings("");
    }
    void TearDown() override {
        vn_debug_filename(VnString(), 0);
        VnClient::resetSettings();
        VnClient::tempdir(VnString());
        VnClient::pause(nullptr);
        VnClient::random(nullptr);
        VnConnection::minimumWait(-1);
        VnConnection::broadcastAddress(VnAddress(static_cast<int>(0xFFFFFFFFu)));
        VnTime::tempdir(vn_default_string(VN_DEFAULT_TMP_DIR));
        VnTime::serverquery(nullptr);
        VnTime::resetClock();
    }

public:
    // Writes the configuration file and makes it the clients' settings.
    void settings(const std::string& text) {
        dir_.put("vn.conf", text);
        VnClient::settings(dir_.vfile("vn.conf"), VnEnv());
    }
    VnString confPath() const { return dir_.vfile("vn.conf"); }

    std::string debugText() const { return dir_.get("debug.log"); }
    bool debugHas(const std::string& line) const {
        return debugText().find(line) != std::string::npos;
    }

    static std::vector<int> takenPauses() {
        std::lock_guard<std::mutex> guard(pausesMutex());
        return pauses();
    }
    // The next random numbers the clients draw.
    static void setRandom(std::uint32_t r) { randomValue() = r; }
    // A random number that makes the chain start at entry i of n.
    static std::uint32_t startAt(int i, int n) {
        return static_cast<std::uint32_t>((2147483648.0 * i) / n) + 1;
    }

    ScratchDir dir_;

private:
    static std::mutex& pausesMutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<int>& pauses() {
        static std::vector<int> v;
        return v;
    }
    static std::atomic<std::uint32_t>& randomValue() {
        static std::atomic<std::uint32_t> v{0};
        return v;
    }
    static void recordPause(int seconds) {
        std::lock_guard<std::mutex> guard(pausesMutex());
        pauses().push_back(seconds);
    }
    static std::uint32_t fixedRandom() { return randomValue(); }
};
