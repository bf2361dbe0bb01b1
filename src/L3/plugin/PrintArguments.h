#pragma once
// Debugging aids: the arguments of a submission form, with their values,
// written to Qt's debug output.

#include "bridge/PagedArgumentMap.h"

namespace plugin {

/// One debug message per argument, in order: a tab, its name and value().
void printArgumentMap(const type::OrderedMap<QString, std::shared_ptr<Argument>>& arguments);
/// Per page, in order: a message with the page's name, then its arguments.
void printPagedArgumentMap(const PagedArgumentMap& pages);

}  // namespace plugin
