#include "config/ISupervisorAccess.h"

#include <atomic>
#include <mutex>

#include "config/InternalConfigManager.h"

namespace config {

namespace {

// No farm at hand: nothing answers, and the supervisor choice is only
// recorded where the rest of the program looks for it.
class DetachedSupervisorAccess : public ISupervisorAccess {
public:
    int timeout() const override { return timeout_.load(); }
    void setTimeout(int milliseconds) override { timeout_.store(milliseconds); }
    bool supervisorConfig(QMap<QString, QString>&, int) override { return false; }
    bool isAdmin(const QString&) override { return false; }
    void setSupervisor(const QString& address) override {
        InternalConfigManager::setSupervisorAddress(address);
    }

private:
    std::atomic<int> timeout_{0};
};

std::mutex accessMutex;
std::shared_ptr<ISupervisorAccess> installedAccess;
std::atomic<unsigned long long> installations{0};

}  // namespace

std::shared_ptr<ISupervisorAccess> supervisorAccess() {
    std::lock_guard<std::mutex> lock(accessMutex);
    if (!installedAccess) {
        installedAccess = std::make_shared<DetachedSupervisorAccess>();
    }
    return installedAccess;
}

void setSupervisorAccess(std::shared_ptr<ISupervisorAccess> access) {
    std::shared_ptr<ISupervisorAccess> previous;  // released after the lock
    std::lock_guard<std::mutex> lock(accessMutex);
    previous = std::move(installedAccess);
    installedAccess = std::move(access);
    ++installations;
}

unsigned long long supervisorAccessGeneration() {
    return installations.load();
}

}  // namespace config
