/*
 * Writes form arguments to the debug output, the paged form printing a page's name and handing its
 * map to the plain one.
 */
#include "plugin/PrintArguments.h"

#include <QDebug>

#include "bridge/Argument.h"

namespace plugin {

void printArgumentMap(const type::OrderedMap<QString, std::shared_ptr<Argument>>& arguments) {
    for (const QString& key : arguments.keys()) {
        const std::shared_ptr<Argument> argument = arguments.value(key);
        // A key may map to a null argument; it is still listed, under its key and with an invalid
        // QVariant, so no entry goes missing from the output.
        if (argument) {
            qDebug() << "\t" << argument->name() << argument->value();
        } else {
            qDebug() << "\t" << key << QVariant();
        }
    }
}

void printPagedArgumentMap(const PagedArgumentMap& pages) {
    for (const QString& page : pages.keys()) {
        qDebug() << page;
        printArgumentMap(pages.value(page));
    }
}

}  // namespace plugin
