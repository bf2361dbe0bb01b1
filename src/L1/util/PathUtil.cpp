/*
 * Makes short labels for "/"-separated paths by taking parts from their ends, one more in each
 * round, until the first path's newest part differs from that of the others.
 */
#include "util/PathUtil.h"

#include <algorithm>
#include <vector>

namespace util {

QStringList uniqueDirectories(const QStringList& paths) {
    if (paths.isEmpty()) {
        return {};
    }
    if (paths.size() == 1) {
        return {paths.first().section(QLatin1Char('/'), -1)};
    }
    const bool allEqual = std::all_of(paths.cbegin(), paths.cend(),
                                      [&](const QString& path) { return path == paths.first(); });
    if (allEqual) {
        // One empty text per path, so that the result still lines up with the input by index.
        QStringList empty;
        for (int i = 0; i < paths.size(); ++i) {
            empty.append(QString());
        }
        return empty;
    }

    std::vector<QStringList> parts;
    parts.reserve(static_cast<size_t>(paths.size()));
    // The shortest path bounds the rounds, which keeps the index counted from the end from going
    // below zero; -1 means no path was counted yet.
    int depthLimit = -1;
    for (const QString& path : paths) {
        parts.push_back(path.split(QLatin1Char('/'), Qt::KeepEmptyParts));
        const int count = parts.back().size();
        depthLimit = depthLimit < 0 ? count : std::min(depthLimit, count);
    }

    std::vector<QStringList> collected(parts.size());
    // For "/a/x/1.exr" and "/b/x/1.exr" the rounds compare "1.exr", then "x", then "a" with "b",
    // and stop with "a/x/1.exr" and "b/x/1.exr".
    for (int depth = 0; depth < depthLimit; ++depth) {
        for (size_t i = 0; i < parts.size(); ++i) {
            collected[i].prepend(parts[i].at(parts[i].size() - 1 - depth));
        }
        // Only the first path has to be set apart; the others may still
        // share their labels.
        const QString& first = collected[0].first();
        bool unique = true;
        for (size_t i = 1; i < collected.size() && unique; ++i) {
            unique = collected[i].first() != first;
        }
        if (unique) {
            break;
        }
    }

    QStringList result;
    for (const QStringList& labelParts : collected) {
        result.append(labelParts.join(QLatin1Char('/')));
    }
    return result;
}

}  // namespace util
