#pragma once

#include <functional>

#include "config/IConfig.h"

namespace config {
namespace pack {

/// A setting whose storing and restoring are done by two functions. An
/// empty function throws std::bad_function_call when it is needed.
class FunctionConfig : public IConfig {
    Q_OBJECT
public:
    using Function = std::function<void(IConfig*)>;

    FunctionConfig(const type::ConfigDetail& detail, Function store, Function restore);

protected:
    void store_() override;
    void restore_() override;
    void reset_() override {}
    QString type_() const override;
    std::shared_ptr<IConfig> makeConfig_(const type::ConfigDetail& detail) const override;

private:
    Function storeFunction_;
    Function restoreFunction_;
};

}  // namespace pack
}  // namespace config
