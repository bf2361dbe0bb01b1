#include "ui/widget/viewers/LogLineMatcher.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ui {
namespace widget {

namespace {

/// A character and every case form Qt compares it by.
std::array<ushort, 5> caseForms(ushort unit) {
    const QChar c(unit);
    return {unit, c.toLower().unicode(), c.toUpper().unicode(), c.toTitleCase().unicode(),
            c.toCaseFolded().unicode()};
}

/// For each character, the other characters of the basic plane that have
/// it among their case forms; made once.
const std::unordered_map<ushort, std::vector<ushort>>& formHolders() {
    static const std::unordered_map<ushort, std::vector<ushort>> table = [] {
        std::unordered_map<ushort, std::vector<ushort>> holders;
        for (uint unit = 0; unit <= 0xffff; ++unit) {
            if (QChar::isSurrogate(unit)) {
                continue;
            }
            for (const ushort form : caseForms(ushort(unit))) {
                if (form != unit) {
                    holders[form].push_back(ushort(unit));
                }
            }
        }
        return holders;
    }();
    return table;
}

/// Every character some case-blind comparison of Qt's may take as `unit`:
/// those that share one of its case forms.
QVector<ushort> caseEquivalents(ushort unit) {
    std::vector<ushort> found;
    const auto& holders = formHolders();
    for (const ushort form : caseForms(unit)) {
        found.push_back(form);
        const auto others = holders.find(form);
        if (others != holders.end()) {
            found.insert(found.end(), others->second.begin(), others->second.end());
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return QVector<ushort>(found.begin(), found.end());
}

/// How common a character is in log text (higher: more common), to look
/// for the rarest pair first.
int commonness(const QVector<ushort>& units) {
    static const char order[] = "zqjxkvbywgpfmucdlhrsnioate ";  // rising
    int most = 0;
    for (const ushort unit : units) {
        int score = 0;
        if (unit < 128) {
            const char c = char(QChar::toLower(unit));
            const char* at = c != 0 ? std::strchr(order, c) : nullptr;
            if (at != nullptr) {
                score = 10 + int(at - order);
            } else if (c >= '0' && c <= '9') {
                score = 20;
            } else {
                score = 12;
            }
        }
        most = std::max(most, score);
    }
    // Many equivalents cost a slower look.
    return most + (units.size() > 4 ? 50 : 0);
}

bool holds(const QVector<ushort>& units, ushort unit) {
    for (const ushort u : units) {
        if (u == unit) {
            return true;
        }
    }
    return false;
}

}  // namespace

LogLineMatcher::LogLineMatcher(const QString& text, Qt::CaseSensitivity sensitivity) {
    if (text.isEmpty()) {
        return;
    }
    QVector<QVector<ushort>> units;
    units.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSurrogate() && sensitivity == Qt::CaseInsensitive) {
            return;  // case pairs outside the basic plane: let everything through
        }
        units.append(sensitivity == Qt::CaseSensitive ? QVector<ushort>{c.unicode()}
                                                      : caseEquivalents(c.unicode()));
    }
    units_ = std::move(units);
    if (units_.size() > 1) {
        int best = 0;
        int bestScore = commonness(units_[0]) + commonness(units_[1]);
        for (int i = 1; i + 1 < units_.size(); ++i) {
            const int score = commonness(units_[i]) + commonness(units_[i + 1]);
            if (score < bestScore) {
                best = i;
                bestScore = score;
            }
        }
        anchor_ = best;
        for (int k = 0; k < 2; ++k) {
            probes_[k] = probeOf(units_[anchor_ + k]);
        }
    }
}

LogLineMatcher::Probe LogLineMatcher::probeOf(const QVector<ushort>& units) {
    Probe probe;
    QVector<ushort> rest = units;
    // An ASCII letter in both cases is one look with the case bit set.
    for (const ushort lower : units) {
        if (lower >= 'a' && lower <= 'z' && rest.contains(ushort(lower - 0x20))) {
            probe.mask = 0x20;
            probe.value = lower;
            rest.removeAll(lower);
            rest.removeAll(ushort(lower - 0x20));
            break;
        }
    }
    if (probe.mask == 0) {
        probe.value = rest.takeFirst();
    }
    if (rest.size() > int(sizeof(probe.extras) / sizeof(probe.extras[0]))) {
        probe.extraCount = -1;  // too many for the quick look
        return probe;
    }
    probe.extraCount = rest.size();
    std::copy(rest.begin(), rest.end(), probe.extras);
    return probe;
}

LogLineMatcher LogLineMatcher::forRegExp(const QRegExp& regex) {
    const QString pattern = regex.pattern();
    switch (regex.patternSyntax()) {
        case QRegExp::FixedString:
            return LogLineMatcher(pattern, regex.caseSensitivity());
        case QRegExp::RegExp:
        case QRegExp::RegExp2:
        case QRegExp::W3CXmlSchema11: {
            static const QString special = QStringLiteral("\\^$.[](){}*+?|");
            for (const QChar c : pattern) {
                if (special.contains(c)) {
                    return LogLineMatcher();
                }
            }
            return LogLineMatcher(pattern, regex.caseSensitivity());
        }
        default:
            return LogLineMatcher();
    }
}

bool LogLineMatcher::mayContain(const QString& line) const {
    const int m = units_.size();
    if (m == 0) {
        return true;
    }
    const int n = line.size();
    if (n < m) {
        return false;
    }
    // Not utf16(): a line over the log viewer's text has no ending zero and
    // would be copied to get one.
    const ushort* s = reinterpret_cast<const ushort*>(line.constData());
    const int last = n - m;  // the last place the text can start at
    const auto fits = [&](int start) {
        for (int i = 0; i < m; ++i) {
            if (!holds(units_[i], s[start + i])) {
                return false;
            }
        }
        return true;
    };
    if (m == 1) {
        for (int start = 0; start <= last; ++start) {
            if (holds(units_[0], s[start])) {
                return true;
            }
        }
        return false;
    }
    const QVector<ushort>& first = units_[anchor_];
    const QVector<ushort>& second = units_[anchor_ + 1];
    int start = 0;
#ifdef __SSE2__
    if (probes_[0].extraCount >= 0 && probes_[1].extraCount >= 0) {
        // Eight places at a time, both characters of the pair at once.
        const auto among = [](__m128i v, const Probe& probe) {
            __m128i hit = _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(short(probe.mask))),
                                          _mm_set1_epi16(short(probe.value)));
            for (int k = 0; k < probe.extraCount; ++k) {
                hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, _mm_set1_epi16(short(probe.extras[k]))));
            }
            return hit;
        };
        for (; start + 8 <= last + 1; start += 8) {
            const __m128i a =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + start + anchor_));
            const __m128i b =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + start + anchor_ + 1));
            int mask = _mm_movemask_epi8(_mm_and_si128(among(a, probes_[0]), among(b, probes_[1])));
            while (mask != 0) {
                const int lane = __builtin_ctz(unsigned(mask)) / 2;
                if (fits(start + lane)) {
                    return true;
                }
                mask &= ~(3 << (2 * lane));
            }
        }
    }
#endif
    for (; start <= last; ++start) {
        if (holds(first, s[start + anchor_]) && holds(second, s[start + anchor_ + 1]) &&
            fits(start)) {
            return true;
        }
    }
    return false;
}

}  // namespace widget
}  // namespace ui
