#pragma once
// The arguments of a submission form, page by page, both in definition
// order. The arguments are shared: every copy of a map reaches the same
// objects.
#include <QString>
#include <memory>

#include "type/OrderedMap.h"

namespace plugin {
class Argument;
}

using ArgumentMap = type::OrderedMap<QString, std::shared_ptr<plugin::Argument>>;
using PagedArgumentMap = type::OrderedMap<QString, ArgumentMap>;
