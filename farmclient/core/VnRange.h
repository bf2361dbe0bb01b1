#pragma once

#include <cstdint>
#include <vector>

#include "core/VnBase.h"
#include "core/VnString.h"
#include "core/VnStringList.h"

// A list of frame numbers (or other integers such as job ids) read from and
// written as the compact range text users type: "1-10", "1-100x5",
// "1-10X3", "3,1,2", "-5--1".
//
// Range text never fails: malformed text ends the reading and keeps the
// frames read so far. Expansion is bounded by kMaxFrames so a text such as
// "1-2000000000" cannot exhaust memory: an item that would take the range
// past the bound is not added and ends the reading, like a malformed item.
class VnRange : public VnBase {
public:
    // Upper bound on the number of frames a range text may expand to (in
    // total, across all items of every add(text) call on one range): 10
    // million frames are 40 MB, far beyond any real agenda or id list.
    static constexpr int kMaxFrames = 10000000;
    // Upper bound on the texts one patternsplit(order, pattern, out) call
    // appends; each text is a separate heap string, so this is kept lower.
    static constexpr int kMaxNames = 1000000;

    VnRange();
    explicit VnRange(const VnString& text);
    VnRange(const VnRange& other);
    VnRange& operator=(const VnRange& other);
    ~VnRange() override;

    enum { kType = 89 };
    int type() const override { return kType; }

    void parse(const VnString& text);
    void add(const VnString& text);
    void add(int frame);
    void clear();

    int length() const { return static_cast<int>(frames_.size()); }
    int get(int index) const;
    bool has(int frame) const;
    bool has(const VnString& text) const;
    int padding() const { return padding_; }

    void sort();
    void reverse();
    void binary();

    VnString value();
    void chunk(int size, VnStringList& out);
    void partition(int parts, VnStringList& out);

    static bool isrange(const VnString& text);
    static void patternsplit(const VnString& text, int& start, int& end, int& step);
    static void patternsplit(int order, const VnString& pattern, VnStringList& out);

private:
    enum RunMark : std::uint8_t { kNone = 0, kStart, kInside, kEnd };

    void _add(const VnString& text, int64_t limit);
    bool _add_item(int start, int end, char mode, int step, int64_t limit);
    void _strip();
    void _sort(int lo, int hi);
    void _reorder(int order);
    void _mark_runs(std::vector<std::uint8_t>& marks) const;
    static void _append_run(VnString& out, int first, int last, int64_t step, int pad);

    static void _parse_white_space(const VnString& text, int& pos);
    static bool _parse_number(const VnString& text, int& pos, int& out, int* digits = nullptr);
    static bool _parse_dash(const VnString& text, int& pos);
    static bool _parse_comma(const VnString& text, int& pos);
    static char _parse_x(const VnString& text, int& pos);

    // Frames in the order they were added. A vector rather than an array
    // that grows one element per add: growing element by element must stay
    // amortised linear for ranges of millions of frames.
    std::vector<int32_t> frames_;
    int padding_ = 0;
};
