#pragma once

#include <stdexcept>
#include <vector>

#include "core/VnFieldTable.h"
#include "core/VnPack.h"

// A reply that borrows the farm's own records: the farm packs it while it
// still holds its state and lets it go right after (FarmSim::dispatch).
class FarmSimBorrowing {
public:
    virtual ~FarmSimBorrowing() = default;
    // Drops the borrowed records; the reply is packed and must not be
    // packed again.
    virtual void release() = 0;
};

// A query reply's records as the farm holds them, cut to the asked fields.
// Packing writes each record straight from the farm's own one: the asked
// fields with its values, the others as a default-made record has them, so
// the bytes are those of a list of cut copies without making the copies.
// The output buffer is sized once from a sample of the records.
template <typename List, typename Record>
class FarmSimRecordCut : public List, public FarmSimBorrowing {
public:
    // wanted: one flag per row of the record's field table.
    explicit FarmSimRecordCut(std::vector<char> wanted) : wanted_(std::move(wanted)) {}

    void add(const Record* r) { rows_.push_back(r); }
    int rows() const { return static_cast<int>(rows_.size()); }
    void release() override {
        rows_.clear();
        released_ = true;
    }

    void encode() override {
        if (released_) {
            throw std::logic_error("farmsim: a reply was packed again after its records went");
        }
        Row row(wanted_);
        this->reserve(estimate(row));
        this->store(1, rows());
        for (const Record* r : rows_) {
            row.source = r;
            this->store(10, row);
        }
    }

    // The XML form (not what a conversation sends): cut copies.
    void encodeXML() override {
        static const VnString kItem("item");
        const VnFieldTable& t = Record::fields();
        for (const Record* r : rows_) {
            Record copy;
            for (int i = 0; i < t.size(); ++i) {
                if (wanted_[static_cast<size_t>(i)] != 0) {
                    t.field(i).copy(copy, *r);
                }
            }
            this->storeXML(kItem, copy);
        }
    }

private:
    // One record of the reply, written from its source.
    class Row : public VnPack {
    public:
        explicit Row(const std::vector<char>& wanted) : wanted_(wanted) {}
        const Record* source = nullptr;

        int type() const override { return Record::kType; }
        void encode() override {
            // Per thread: writing a nested object lends it the buffer.
            thread_local Record defaults;
            const VnFieldTable& t = Record::fields();
            for (int i = 0; i < t.size(); ++i) {
                const VnFieldDesc& f = t.field(i);
                VnPack& from = wanted_[static_cast<size_t>(i)] != 0
                                   ? static_cast<VnPack&>(const_cast<Record&>(*source))
                                   : static_cast<VnPack&>(defaults);
                storeField(f, f.at(from, VnFieldAccess::kEncode));
            }
        }
        void decode() override {}
        void encodeXML() override {}
        void decodeXML() override {}

    private:
        const std::vector<char>& wanted_;
    };

    // The bytes the rows will take, from up to 16 of them spread over the
    // list, with room to spare: memory reserved but never written is never
    // touched, while a buffer that has to grow is copied.
    long long estimate(Row& row) const {
        const size_t n = rows_.size();
        if (n == 0) {
            return 16;
        }
        const size_t samples = n < 16 ? n : 16;
        long long sampled = 0;
        for (size_t k = 0; k < samples; ++k) {
            row.source = rows_[k * n / samples];
            row.pack();
            sampled += row.packSize() + 12;  // the element's field header
        }
        row._clear();
        const long long want =
            32 + sampled * static_cast<long long>(n) / static_cast<long long>(samples) * 3 / 2;
        // Past 1 GiB the buffer grows as it needs (up to the frame's limit).
        return want < kMaxReserve ? want : kMaxReserve;
    }

    static constexpr long long kMaxReserve = 1LL << 30;

    std::vector<char> wanted_;
    std::vector<const Record*> rows_;
    bool released_ = false;
};
