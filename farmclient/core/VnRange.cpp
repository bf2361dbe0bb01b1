/*
 * Turns frame text such as "1-10x2,20" into a list of 32-bit frames in the order written, and
 * turns lists back into compact text. Parsing runs through _add(), whose small helpers advance one
 * shared position and report whether they found their token. value() and chunk() sort the stored
 * frames and drop duplicates in place, then let _mark_runs() find evenly spaced runs, so both
 * change what get() returns afterwards. The second patternsplit() expands bracketed ranges inside
 * names, using a temporary range for each part.
 */
#include "core/VnRange.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "config/VnExpression.h"

namespace {

bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

// Number of frames an item expands to, in 64-bit so that no pair of 32-bit
// ends can overflow it. step is already positive here.
int64_t itemCount(int start, int end, char mode, int step) {
    const int64_t span = std::llabs(static_cast<int64_t>(end) - start);
    // For 1-10x3 the span is 9, so 9 / 3 + 1 = 4 frames: 1, 4, 7 and 10. Mode "X" keeps the frames
    // that "x" leaves out, here 10 - 4 = 6.
    if (mode == 'x')
        return span / step + 1;
    if (mode == 'X')
        return span + 1 - (span / step + 1);
    return span + 1;
}

}  // namespace

VnRange::VnRange() = default;

VnRange::VnRange(const VnString& text) {
    parse(text);
}

VnRange::VnRange(const VnRange& other)
    : VnBase(), frames_(other.frames_), padding_(other.padding_) {}

VnRange& VnRange::operator=(const VnRange& other) {
    if (this != &other) {
        frames_ = other.frames_;
        padding_ = other.padding_;
    }
    return *this;
}

VnRange::~VnRange() {
    clear();
}

// Clearing drops the frames but not padding_, which therefore survives when the new text is blank.
void VnRange::parse(const VnString& text) {
    clear();
    add(text);
}

// Appends without sorting or removing duplicates. The limit covers the whole list, including the
// frames already held.
void VnRange::add(const VnString& text) {
    _add(text, kMaxFrames);
}

void VnRange::add(int frame) {
    frames_.push_back(frame);
}

void VnRange::clear() {
    // Release the storage too: a range that held millions of frames should not
    // keep them after being emptied.
    std::vector<int32_t>().swap(frames_);
}

int VnRange::get(int index) const {
    // Zero can also be a real frame, so callers tell the two apart by checking the index against
    // length().
    if (index < 0 || index >= length())
        return 0;
    return frames_[index];
}

bool VnRange::has(int frame) const {
    return std::find(frames_.begin(), frames_.end(), frame) != frames_.end();
}

bool VnRange::has(const VnString& text) const {
    VnRange wanted(text);
    // Text that yields no frames counts as contained.
    if (wanted.length() == 0)
        return true;
    // A sorted copy keeps this O((n + m) log n); a nested linear search would
    // be quadratic for two large ranges.
    std::vector<int32_t> sorted(frames_);
    std::sort(sorted.begin(), sorted.end());
    for (int32_t f : wanted.frames_) {
        if (!std::binary_search(sorted.begin(), sorted.end(), f))
            return false;
    }
    return true;
}

void VnRange::sort() {
    if (length() < 2)
        return;
    _sort(0, length() - 1);
}

void VnRange::reverse() {
    std::reverse(frames_.begin(), frames_.end());
}

// Reorders the list so that its ends come first and the gaps are then halved, level by level,
// which gives an early coarse sample of the whole range. For 1 to 5 the result is 1, 5, 3, 2, 4.
// It works on positions, not frame values, so the list should already be sorted if the sample is
// to be even.
void VnRange::binary() {
    const int n = length();
    if (n <= 3)
        return;
    std::vector<int32_t> order;
    order.reserve(n);
    order.push_back(frames_[0]);
    order.push_back(frames_[n - 1]);
    // First-in first-out queue of index intervals; each interval adds at most
    // two more, so the queue never holds more than n entries.
    std::vector<std::pair<int, int>> queue;
    queue.reserve(n);
    queue.emplace_back(0, n - 1);
    for (size_t head = 0; head < queue.size(); ++head) {
        // Copy both ends before the emplace_back() calls below, which may reallocate the queue and
        // invalidate references into it.
        const int lo = queue[head].first;
        const int hi = queue[head].second;
        // Neighbouring positions have nothing between them. Both ends of an interval are already
        // in the order, so adding just the middle places each position exactly once.
        if (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            order.push_back(frames_[mid]);
            queue.emplace_back(lo, mid);
            queue.emplace_back(mid, hi);
        }
    }
    frames_.swap(order);
}

VnString VnRange::value() {
    VnString out;
    if (frames_.empty())
        return out;
    // From here on the stored list is ascending and free of duplicates: frames entered as "5-1"
    // are written as "1-5".
    _strip();
    const int n = length();
    if (n == 1) {
        out += frames_[0];
        return out;
    }
    // Two frames are written as a plain pair, "1,5", since a run needs at least three.
    if (n == 2) {
        out += frames_[0];
        out += ",";
        out += frames_[1];
        return out;
    }
    std::vector<std::uint8_t> marks;
    _mark_runs(marks);
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            out += ",";
        if (marks[i] == kStart) {
            int j = i + 1;
            // This stops inside the list because _mark_runs() puts a kEnd after each kStart.
            while (marks[j] != kEnd)
                ++j;
            // The spacing is equal throughout a run, so its last gap serves as the step. 1, 3, 5,
            // 9 becomes "1-5x2,9".
            const int64_t step = static_cast<int64_t>(frames_[j]) - frames_[j - 1];
            _append_run(out, frames_[i], frames_[j], step, padding_);
            i = j;
        } else {
            out += frames_[i];
        }
    }
    return out;
}

// Cuts the frames into texts of at most size frames. A text never spans two runs, and a frame
// outside a run gets its own: 1, 2, 3, 10 with size 4 gives "1-3" and "10".
void VnRange::chunk(int size, VnStringList& out) {
    if (size <= 0 || frames_.empty())
        return;
    _strip();
    const int n = length();
    if (n == 1) {
        out.push(new VnString(frames_[0]));
        return;
    }
    if (n == 2) {
        if (size == 1) {
            out.push(new VnString(frames_[0]));
            out.push(new VnString(frames_[1]));
        } else {
            // One text must hold both frames, so their distance becomes the step: 1 and 5 give
            // "1-5x4".
            VnString* text = new VnString();
            _append_run(*text, frames_[0], frames_[1],
                        static_cast<int64_t>(frames_[1]) - frames_[0], 0);
            out.push(text);
        }
        return;
    }
    std::vector<std::uint8_t> marks;
    _mark_runs(marks);
    for (int i = 0; i < n; ++i) {
        if (marks[i] != kStart) {
            out.push(new VnString(frames_[i]));
            continue;
        }
        int end = i + 1;
        while (marks[end] != kEnd)
            ++end;
        const int64_t step = static_cast<int64_t>(frames_[end]) - frames_[end - 1];
        // Advance by the smaller of size and what is left, so that a very large size cannot
        // overflow the index. The run 1 to 7 with size 3 gives "1-3", "4-6" and "7".
        for (int first = i; first <= end; first += std::min(size, end - first + 1)) {
            const int last = first + std::min(size, end - first + 1) - 1;
            VnString* text = new VnString();
            if (first == last) {
                *text += frames_[first];
            } else {
                _append_run(*text, frames_[first], frames_[last], step, 0);
            }
            out.push(text);
        }
        i = end;
    }
}

void VnRange::partition(int parts, VnStringList& out) {
    if (parts <= 0)
        return;
    const int count = length();
    // Rounds up, so ten consecutive frames in 3 parts get size 4: "1-4", "5-8" and "9-10". The
    // number of texts can exceed parts when the frames form several runs, as chunk() does not join
    // them. An empty list gives size 0, which chunk() ignores.
    const int size = count / parts + (count % parts != 0 ? 1 : 0);
    chunk(size, out);
}

// Tests the characters, not the grammar: "5-" passes, yet _add() gets no frame from it.
// patternsplit() uses the answer to choose between plain frames and names.
bool VnRange::isrange(const VnString& text) {
    const int n = text.length();
    if (n == 0)
        return false;
    const int first = text.get(0);
    if (first == 'x' || first == 'X' || first == ',')
        return false;
    bool content = false;
    for (int i = 0; i < n; ++i) {
        const int c = text.get(i);
        if (isBlank(c))
            continue;
        if (!isDigit(c) && c != ',' && c != '-' && c != 'x' && c != 'X')
            return false;
        content = true;
    }
    return content;
}

void VnRange::patternsplit(const VnString& text, int& start, int& end, int& step) {
    start = 1;
    end = 1;
    step = 1;
    int pos = 0;
    if (!_parse_number(text, pos, start))
        return;
    // A single number is a range of one frame. "7" gives 7, 7 and 1, while "10-20x5" gives 10, 20
    // and 5.
    end = start;
    if (!_parse_dash(text, pos))
        return;
    if (!_parse_number(text, pos, end))
        return;
    if (_parse_x(text, pos) == 0)
        return;
    _parse_number(text, pos, step);
}

void VnRange::patternsplit(int order, const VnString& pattern, VnStringList& out) {
    // Budget of names for the whole pattern, shared by its comma-separated parts and also passed
    // to _add() as the frame limit.
    int64_t room = kMaxNames;
    // A pure range is read as one list, commas included, so the ordering applies across all its
    // items. In the other branch each part is ordered by itself.
    if (isrange(pattern)) {
        VnRange range;
        range._add(pattern, room);
        range._reorder(order);
        for (int32_t f : range.frames_)
            out.push(new VnString(f));
        return;
    }
    VnStringList parts;
    VnExpression::splitcomma(pattern, parts);
    for (int p = 0; p < parts.length() && room > 0; ++p) {
        const VnString& part = *parts.get(p);
        VnStringList tokens;
        VnExpression::rangetokenize(part, tokens);
        int open = -1;
        // Stopping one short of the end guarantees that a token follows the bracket, as open + 1
        // is read below.
        for (int t = 0; t + 1 < tokens.length(); ++t) {
            if (*tokens.get(t) == "[") {
                open = t;
                break;
            }
        }
        if (open < 0) {
            out.push(new VnString(part));
            --room;
            continue;
        }
        VnRange range;
        range._add(*tokens.get(open + 1), room);
        range._reorder(order);
        // The text before and after the bracket group is the same for every
        // frame; build it once.
        VnString head;
        VnString tail;
        for (int t = 0; t < open; ++t)
            head += *tokens.get(t);
        // Skips the three tokens of the group: the bracket, the range and the token after it. Only
        // the first group of a part is expanded; later ones stay in the tail as text.
        for (int t = open + 3; t < tokens.length(); ++t)
            tail += *tokens.get(t);
        for (int32_t f : range.frames_) {
            VnString* name = new VnString(head);
            // The padding comes from the first number in the brackets, so a group of "001-003"
            // gives three-digit numbers. A width of 1 needs no zeros.
            if (range.padding_ > 1) {
                name->integervalue(f, range.padding_);
            } else {
                *name += f;
            }
            *name += tail;
            out.push(name);
        }
        room -= range.length();
    }
}

// Reads items of the form start, start-end or start-endxstep, separated by commas. Reading ends at
// the first thing that does not fit or at an item that would exceed the limit; frames of earlier
// items stay. For "1-3,5-" the list gains 1, 2 and 3.
void VnRange::_add(const VnString& text, int64_t limit) {
    const int n = text.length();
    int pos = 0;
    _parse_white_space(text, pos);
    if (pos >= n)
        return;  // empty or all blank: padding unchanged
    {
        int probe = pos;
        int scratch = 0;
        int digits = 0;
        // Looks ahead with its own position, so the loop below still starts at the first number.
        // The padding is the digit count without the sign: "001-010" gives 3. Text that does not
        // begin with a number sets it to 0.
        padding_ = _parse_number(text, probe, scratch, &digits) ? digits : 0;
    }
    pos = 0;
    for (;;) {
        int start = 0;
        if (!_parse_number(text, pos, start))
            return;
        if (!_parse_dash(text, pos)) {
            if (static_cast<int64_t>(length()) + 1 > limit)
                return;
            frames_.push_back(start);
        } else {
            int end = 0;
            if (!_parse_number(text, pos, end))
                return;
            const char mode = _parse_x(text, pos);
            int step = 1;
            if (mode != 0) {
                if (!_parse_number(text, pos, step))
                    return;
                // Negate in 64 bits: the most negative int has no 32-bit opposite.
                const int64_t magnitude = std::llabs(static_cast<int64_t>(step));
                // A zero step counts as 1 and a negative one loses its sign, because the direction
                // comes from the two ends alone. The result is at least 1, which the division in
                // itemCount() and the loops in _add_item() need.
                step =
                    magnitude == 0 ? 1 : static_cast<int>(std::min<int64_t>(magnitude, INT32_MAX));
            }
            if (!_add_item(start, end, mode, step, limit))
                return;
        }
        // Without a comma the rest is ignored: "1-3 5" adds just 1 to 3.
        if (!_parse_comma(text, pos))
            return;
    }
}

bool VnRange::_add_item(int start, int end, char mode, int step, int64_t limit) {
    const int64_t count = itemCount(start, end, mode, step);
    // Checked before memory is reserved, so a short text naming a huge range costs nothing. An
    // item is added whole or not at all.
    if (static_cast<int64_t>(length()) + count > limit)
        return false;
    if (count == 0)
        return true;  // "a-bX1" skips every frame: nothing to walk
    // Grow geometrically: reserving exactly the new size for every item
    // would copy the whole list once per item (quadratic in the items).
    const size_t need = frames_.size() + static_cast<size_t>(count);
    if (need > frames_.capacity())
        frames_.reserve(std::max(need, 2 * frames_.capacity()));
    // The loops walk the distance from start in 64 bits, so the counter cannot wrap at the ends of
    // the 32-bit range, and each sum lies between start and end, where the narrowing cast is
    // exact. "10-1x4" gives 10, 6, 2, and "1-10X3" gives 2, 3, 5, 6, 8, 9.
    const int64_t dir = end >= start ? 1 : -1;
    const int64_t span = std::llabs(static_cast<int64_t>(end) - start);
    if (mode == 'x') {
        for (int64_t d = 0; d <= span; d += step)
            frames_.push_back(static_cast<int32_t>(start + dir * d));
    } else if (mode == 'X') {
        for (int64_t d = 0; d <= span; ++d) {
            if (d % step != 0)
                frames_.push_back(static_cast<int32_t>(start + dir * d));
        }
    } else {
        for (int64_t d = 0; d <= span; ++d)
            frames_.push_back(static_cast<int32_t>(start + dir * d));
    }
    return true;
}

void VnRange::_strip() {
    // unique() removes only equal neighbours, so the sort has to come first.
    sort();
    frames_.erase(std::unique(frames_.begin(), frames_.end()), frames_.end());
}

void VnRange::_sort(int lo, int hi) {
    // The library sort, not a hand-written recursive quicksort: sorted or
    // adversarial input must not cost quadratic time or a deep recursion.
    std::sort(frames_.begin() + lo, frames_.begin() + hi + 1);
}

// Applies the ordering number given to patternsplit(). Orders 1 to 3 sort first, while 4 and 5
// work on the frames as written; other numbers leave them alone. Duplicates are kept.
void VnRange::_reorder(int order) {
    switch (order) {
        case 1:
            sort();
            binary();
            break;
        case 2:
            sort();
            break;
        case 3:
            sort();
            reverse();
            break;
        case 4:
            binary();
            break;
        case 5:
            reverse();
            break;
        default:
            break;
    }
}

// Marks stretches of three or more evenly spaced frames with one kStart, kInside between and one
// kEnd. The list must be sorted and free of duplicates, as _strip() leaves it, for the gaps to be
// positive.
void VnRange::_mark_runs(std::vector<std::uint8_t>& marks) const {
    const int n = length();
    marks.assign(n, kNone);
    for (int i = 0; i + 2 < n; ++i) {
        const int64_t a = static_cast<int64_t>(frames_[i + 1]) - frames_[i];
        const int64_t b = static_cast<int64_t>(frames_[i + 2]) - frames_[i + 1];
        // The end of one run cannot start the next, or a frame would be written twice. In 1, 2, 3,
        // 5, 7 the 3 closes the first run, so 5 and 7 stay single.
        if (a != b || marks[i] == kEnd)
            continue;
        if (marks[i] == kNone)
            marks[i] = kStart;
        // When a run grows by a frame, its former kEnd becomes kInside here and the mark moves one
        // place on: 1, 2, 3, 4 ends as start, inside, inside, end.
        marks[i + 1] = kInside;
        marks[i + 2] = kEnd;
    }
}

void VnRange::_append_run(VnString& out, int first, int last, int64_t step, int pad) {
    if (pad > 1) {
        out.integervalue(first, pad);
    } else {
        out += first;
    }
    out += "-";
    // The last frame is written without padding; reading the text back takes the width from the
    // first number, so "001-10" still gives 3.
    out += last;
    if (step > 1) {
        out += "x";
        out += static_cast<long long>(step);
    }
}

void VnRange::_parse_white_space(const VnString& text, int& pos) {
    const int n = text.length();
    while (pos < n && isBlank(text.get(pos)))
        ++pos;
}

// On failure pos may have moved past blanks but not past anything else. In that case out becomes 0
// if another character is in the way, and keeps its value if the text has ended; digits is written
// only on success.
bool VnRange::_parse_number(const VnString& text, int& pos, int& out, int* digits) {
    _parse_white_space(text, pos);
    const int n = text.length();
    if (pos >= n)
        return false;
    bool negative = false;
    int at = pos;
    // A minus is a sign only with a digit directly after it. In "-5--1" the first and third are
    // signs, while the second is left for _parse_dash() because the number before it has already
    // ended.
    if (text.get(at) == '-' && at + 1 < n && isDigit(text.get(at + 1))) {
        negative = true;
        ++at;
    }
    if (!isDigit(text.get(at))) {
        out = 0;
        return false;
    }
    // Accumulate with 32-bit wrap-around: numbers beyond the 32-bit range are
    // taken modulo 2^32 (defined behaviour, no overflow trap).
    uint32_t value = 0;
    int count = 0;
    while (at < n && isDigit(text.get(at))) {
        value = value * 10u + static_cast<uint32_t>(text.get(at) - '0');
        ++at;
        ++count;
    }
    if (negative)
        value = 0u - value;
    out = static_cast<int32_t>(value);
    if (digits != nullptr)
        *digits = count;
    pos = at;
    return true;
}

bool VnRange::_parse_dash(const VnString& text, int& pos) {
    // Probe with a copy, so that pos stays put when there is no dash and the caller can try
    // another token at the same place.
    int at = pos;
    _parse_white_space(text, at);
    if (at < text.length() && text.get(at) == '-') {
        pos = at + 1;
        return true;
    }
    return false;
}

bool VnRange::_parse_comma(const VnString& text, int& pos) {
    int at = pos;
    _parse_white_space(text, at);
    if (at < text.length() && text.get(at) == ',') {
        pos = at + 1;
        return true;
    }
    return false;
}

char VnRange::_parse_x(const VnString& text, int& pos) {
    int at = pos;
    _parse_white_space(text, at);
    if (at < text.length()) {
        const int c = text.get(at);
        if (c == 'x' || c == 'X') {
            pos = at + 1;
            // The case of the letter is the mode: "x" keeps every step-th frame and "X" drops
            // those and keeps the rest.
            return static_cast<char>(c);
        }
    }
    return 0;
}
