#pragma once

#include <memory>
#include <type_traits>

#include "core/VnBaseList.h"
#include "core/VnPack.h"
#include "core/VnPackObj.h"
#include "core/VnString.h"

// Takes the records of a reply's list one by one, each as soon as it has
// been read, instead of the list keeping them all until the reply is read:
// a caller that turns each record into something of its own then never
// holds the whole decoded reply beside what it made of it. Installed for
// one thread with VnList<T>::SinkScope; it takes the elements of the lists
// of T that are a message's content (never a list nested in a record).
template <typename T>
class VnRecordSink {
public:
    virtual ~VnRecordSink() = default;
    // A reply's list begins (again, before its first record, for each
    // field that precedes its count): what was taken before belonged to
    // another reply (one that was not the answer) and is to be dropped.
    virtual void begin() = 0;
    // The next record of the list, in the list's order.
    virtual void take(std::unique_ptr<T> record) = 0;
};

// An owning list that travels in the binary object stream and the XML form.
// Only named subclasses (VN_NAMED_LIST below) are instantiated; each gives
// the list its type code and XML element name.
//
// Binary form: field 1 (int) = element count, then one field 10 per element
// (a string field for VnString elements, an object field otherwise). Reading
// appends every field after the count as one element (the count only says
// that elements follow), skipping fields of another id, kind or class; an
// element that took none of its fields is kept only up to the count. The
// elements are charged to the decode budget. XML form: one "item" child per element.
template <typename T>
class VnList : public VnBaseList<T>, public VnPack {
public:
    VnList() = default;
    VnList(const VnList& other) : VnBaseList<T>(), VnPack() { this->copy(other); }
    VnList& operator=(const VnList& other) {
        VnBaseList<T>::operator=(other);
        return *this;
    }
    ~VnList() override = default;

    int type() const override = 0;
    VnString typeXML() const override = 0;

    void encode() override {
        const int n = this->length();
        store(1, n);
        for (int i = 0; i < n; ++i) {
            T* e = this->get(i);
            if (e != nullptr) {
                store(10, *e);
            } else {
                T blank;  // keeps the element count true
                store(10, blank);
            }
        }
    }

    // While it lives, the lists of T that this thread reads as a message's
    // content hand their elements to sink instead of keeping them.
    class SinkScope {
    public:
        explicit SinkScope(VnRecordSink<T>& sink) : outer_(tSink_) { tSink_ = &sink; }
        ~SinkScope() { tSink_ = outer_; }
        SinkScope(const SinkScope&) = delete;
        SinkScope& operator=(const SinkScope&) = delete;

    private:
        VnRecordSink<T>* outer_;
    };

    // A content list begins before its first field: one without any field
    // (an empty body) replaces what an earlier content handed over as well.
    void beginContent() override {
        if (tSink_ != nullptr) {
            tSink_->begin();
        }
    }

    void decode() override {
        // A message's content (depth 1) goes to the thread's sink when one
        // is installed; a list inside a record never does.
        VnRecordSink<T>* sink = tSink_ != nullptr && readDepth() == 1 ? tSink_ : nullptr;
        if (sink != nullptr) {
            sink->begin();
        }
        int handed = 0;  // elements handed to the sink
        int count = 0;
        restore(1, count);
        if (count <= 0) {
            return;
        }
        // The records of a message's content are made whole one by one:
        // in a reply inflated as it is read, the bytes behind them are
        // given back as the list goes on.
        const char* const from = readDepth() == 1 ? readPosition() : nullptr;
        constexpr int kind = std::is_convertible<T&, VnString&>::value ? kString : kObject;
        while (_readtag()) {
            // Only a field of the element's own kind makes an element: other
            // fields are skipped, so a peer cannot make a blank record out of
            // every four bytes.
            if (fieldId() != 10 || fieldType() != kind ||
                (kind == kObject &&
                 (remaining() < 8 || vnReadBe32(readPosition()) != elementCode()))) {
                _yank();
                continue;
            }
            if (!VnDecodeBudget::charge(static_cast<long long>(sizeof(T)))) {
                // More records than the reply's size can honestly hold.
                dropRest();
                return;
            }
            std::unique_ptr<T> e(new T());
            bool keep;
            if constexpr (kind == kObject) {
                keep = restoreElement(10, *e);
            } else {
                restore(10, *e);
                keep = consumed();
            }
            // An element that took none of its fields (a record that travels
            // without fields) is kept only while the list holds fewer than
            // its count announced.
            const int held = sink != nullptr ? handed : this->length();
            if (keep || (consumed() && held < count)) {
                if (sink != nullptr) {
                    ++handed;
                    sink->take(std::move(e));
                } else {
                    this->push(e.release());
                }
            } else if (!consumed()) {
                _yank();
            }
            if (from != nullptr) {
                doneWith(from);
            }
        }
    }

private:
    inline static thread_local VnRecordSink<T>* tSink_ = nullptr;

public:
    // The type code an element field must carry.
    static int elementCode() {
        static const int code = T().type();
        return code;
    }

    void encodeXML() override {
        static const VnString kItem("item");
        const int n = this->length();
        for (int i = 0; i < n; ++i) {
            T* e = this->get(i);
            if (e != nullptr) {
                storeXML(kItem, *e);
            } else {
                T blank;
                storeXML(kItem, blank);
            }
        }
    }

    void decodeXML() override {
        const VnPackObj* node = xmlNode();
        if (node == nullptr) {
            return;
        }
        VnString name("item");
        for (int k = 0;; ++k) {
            if (k > 0) {
                name = "item";
                name += k;
            }
            if (!node->has(name)) {
                break;
            }
            std::unique_ptr<T> e(new T());
            restoreXML(name, *e);
            this->push(e.release());
        }
    }
};

// Declares a named list: VN_NAMED_LIST(VnHostnameList, VnHostname, 64, "host_name_list");
#define VN_NAMED_LIST(Name, Element, Code, XmlName)                     \
    class Name : public VnList<Element> {                               \
    public:                                                             \
        enum { kType = Code };                                          \
        int type() const override { return kType; }                     \
        VnString typeXML() const override { return VnString(XmlName); } \
    }
